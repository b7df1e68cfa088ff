/*
 * Pins the order in which resource_path_in picks a folder: the unpacked folder if one is given,
 * then "Resources" beside the executable's folder, then the executable's folder, and the working
 * folder when neither location is known. The cases that need files build them in a TempDir.
 */
#include "app/resource_path.h"

#include "file_util.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using plumvera::testing::TempDir;
using plumvera::testing::write_text;

namespace {

TEST(ResourcePath, UnpackedFolderWinsWhetherOrNotTheFileIsThere)
{
    TempDir root;
    fs::create_directories(root / "Resources");
    write_text(root / "Resources" / "LogoTervask.png", "logo");
    const ResourceLocations locations { root / "unpacked", root / "bin" };
    // "unpacked" is never created, yet it beats the "Resources" folder that does hold the logo:
    // once given, it is taken without looking at the disk.
    EXPECT_EQ(
        resource_path_in(locations, "LogoTervask.png"), root / "unpacked" / "LogoTervask.png");
}

TEST(ResourcePath, BundleFolderOnlyWhenItHoldsTheFile)
{
    TempDir root;
    fs::create_directories(root / "bin");
    fs::create_directories(root / "Resources");
    const ResourceLocations locations { std::nullopt, root / "bin" };
    // An empty "Resources" folder falls through to the executable's folder.
    EXPECT_EQ(resource_path_in(locations, "LogoTervask.ico"), root / "bin" / "LogoTervask.ico");
    write_text(root / "Resources" / "LogoTervask.ico", "icon");
    EXPECT_EQ(
        resource_path_in(locations, "LogoTervask.ico"), root / "Resources" / "LogoTervask.ico");
    // A folder of that name is not a file.
    fs::create_directories(root / "Resources" / "LogoTervask.png");
    EXPECT_EQ(resource_path_in(locations, "LogoTervask.png"), root / "bin" / "LogoTervask.png");
}

TEST(ResourcePath, UnknownExecutableFallsBackToTheWorkingFolder)
{
    EXPECT_EQ(resource_path_in({}, "LogoTervask.png"), fs::current_path() / "LogoTervask.png");
}

} // namespace

#include "processing/safe_write.h"

#include "file_size_limit.h"
#include "file_util.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <string>

using namespace plumvera;
using plumvera::testing::entries_in;
using plumvera::testing::read_text;
using plumvera::testing::TempDir;
using plumvera::testing::write_text;

namespace {

TEST(SafeWrite, CreatesAndReplacesWholeFiles)
{
    TempDir folder;
    const auto file = folder / "out.svg";
    write_file_atomically(file, "first");
    EXPECT_EQ(read_text(file), "first");
    write_file_atomically(file, "second, longer");
    EXPECT_EQ(read_text(file), "second, longer");
    write_file_atomically(file, "3");
    EXPECT_EQ(read_text(file), "3");
    EXPECT_EQ(entries_in(folder.path()), 1);
}

TEST(SafeWrite, FailureNamesTheFileAndLeavesNothingBehind)
{
    TempDir folder;
    const auto nowhere = folder / "missing-folder" / "out.svg";
    try {
        write_file_atomically(nowhere, "text");
        ADD_FAILURE() << "no error raised";
    } catch (const WriteError& e) {
        EXPECT_NE(std::string(e.what()).find("out.svg"), std::string::npos);
    }
    EXPECT_THROW(write_file_atomically(folder.path(), "text"), WriteError);
    EXPECT_EQ(entries_in(folder.path()), 0);
}

#ifndef _WIN32
TEST(SafeWrite, WriteFailingPartWayKeepsTheExistingFile)
{
    TempDir folder;
    const auto file = folder / "signature.svg";
    write_text(file, "the document saved yesterday");
    {
        plumvera::testing::FileSizeLimit limit(100);
        EXPECT_THROW(write_file_atomically(file, std::string(5000, 'x')), WriteError);
    }
    EXPECT_EQ(read_text(file), "the document saved yesterday");
    EXPECT_EQ(entries_in(folder.path()), 1);
}

TEST(SafeWrite, UncommittedStagedFileLeavesNoTrace)
{
    TempDir folder;
    write_text(folder / "a.png", "old");
    {
        StagedFile staged(folder / "a.png", "new");
        EXPECT_EQ(entries_in(folder.path()), 2);
    }
    EXPECT_EQ(read_text(folder / "a.png"), "old");
    EXPECT_EQ(entries_in(folder.path()), 1);
}
#endif

} // namespace

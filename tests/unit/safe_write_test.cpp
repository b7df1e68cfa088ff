#include "files/safe_write.h"

#include "file_size_limit.h"
#include "file_util.h"
#include "office_user.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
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
namespace fs = std::filesystem;

struct SaveCase
{
    const char* what;
    bool needs_permissions; // only an ordinary user meets the permission bits
    // Prepares the folder; returns the path that is saved to.
    std::function<fs::path(const TempDir&)> prepare;
    const char* file; // whose content is checked afterwards
    std::optional<std::string> refusal; // part of the error's message, when the save is refused
    std::string content_after;
    int entries_after; // in the folder: no temporary file may be left
    std::function<void(const TempDir&)> check = [](const TempDir&) {};
};

TEST(SafeWrite, SavesAsACarefulEditorDoes)
{
    const SaveCase cases[] = {
        { "a write-protected file is refused and kept", true,
            [](const TempDir& folder) {
                write_text(folder / "a.svg", "old");
                fs::permissions(folder / "a.svg", fs::perms::owner_read | fs::perms::group_read);
                return folder / "a.svg";
            },
            "a.svg", "write-protected", "old", 1,
            [](const TempDir& folder) {
                EXPECT_EQ(fs::status(folder / "a.svg").permissions(),
                    fs::perms::owner_read | fs::perms::group_read);
            } },
        { "a link is followed: the file it names is replaced, the link stays", false,
            [](const TempDir& folder) {
                write_text(folder / "real.svg", "old");
                fs::create_symlink("real.svg", folder / "link.svg");
                return folder / "link.svg";
            },
            "real.svg", std::nullopt, "new", 2,
            [](const TempDir& folder) {
                EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "link.svg")));
                EXPECT_EQ(fs::read_symlink(folder / "link.svg"), "real.svg");
            } },
        { "a link to a write-protected file is refused", true,
            [](const TempDir& folder) {
                write_text(folder / "real.svg", "old");
                fs::permissions(folder / "real.svg", fs::perms::owner_read);
                fs::create_symlink(folder / "real.svg", folder / "link.svg");
                return folder / "link.svg";
            },
            "real.svg", "write-protected", "old", 2 },
        { "a folder that takes no new file: the file is rewritten in place", true,
            [](const TempDir& folder) {
                write_text(folder / "a.svg", "the old, longer content");
                fs::permissions(folder.path(), fs::perms::owner_read | fs::perms::owner_exec);
                return folder / "a.svg";
            },
            "a.svg", std::nullopt, "new", 1 },
        { "a folder that takes no new file and no file to rewrite", true,
            [](const TempDir& folder) {
                fs::permissions(folder.path(), fs::perms::owner_read | fs::perms::owner_exec);
                return folder / "a.svg";
            },
            nullptr, "Permission denied", "", 0 },
        { "an existing file keeps its permissions", false,
            [](const TempDir& folder) {
                write_text(folder / "a.svg", "old");
                fs::permissions(folder / "a.svg", fs::perms::owner_read | fs::perms::owner_write);
                return folder / "a.svg";
            },
            "a.svg", std::nullopt, "new", 1,
            [](const TempDir& folder) {
                EXPECT_EQ(fs::status(folder / "a.svg").permissions(),
                    fs::perms::owner_read | fs::perms::owner_write);
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needs_permissions && !plumvera::testing::permissions_apply())
            continue;
        TempDir folder;
        const fs::path target = c.prepare(folder);
        try {
            write_file_atomically(target, "new");
            EXPECT_FALSE(c.refusal) << "saved, though it should have been refused";
        } catch (const WriteError& e) {
            ASSERT_TRUE(c.refusal) << e.what();
            EXPECT_NE(std::string(e.what()).find(*c.refusal), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(target.filename().string()), std::string::npos);
        }
        if (c.file) {
            EXPECT_EQ(read_text(folder / c.file), c.content_after);
        }
        EXPECT_EQ(entries_in(folder.path()), c.entries_after);
        c.check(folder);
    }
}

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

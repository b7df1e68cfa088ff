#include "files/document_target.h"
#include "files/interruptions.h"
#include "files/safe_write.h"

#include "unfinished_files.h"

#include "file_size_limit.h"
#include "file_util.h"
#include "office_user.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace plumvera;
using plumvera::testing::entries_in;
using plumvera::testing::read_text;
using plumvera::testing::TempDir;
using plumvera::testing::write_text;

namespace {

// One file staged and committed alone, as each of the programs' outputs is when it is the only
// one.
void write_file_safely(const std::filesystem::path& target, std::string_view bytes)
{
    StagedFile(target, bytes).commit();
}

TEST(SafeWrite, CreatesAndReplacesWholeFiles)
{
    TempDir folder;
    const auto file = folder / "out.svg";
    write_file_safely(file, "first");
    EXPECT_EQ(read_text(file), "first");
    write_file_safely(file, "second, longer");
    EXPECT_EQ(read_text(file), "second, longer");
    write_file_safely(file, "3");
    EXPECT_EQ(read_text(file), "3");
    EXPECT_EQ(entries_in(folder.path()), 1);
}

TEST(SafeWrite, FailureNamesTheFileAndLeavesNothingBehind)
{
    TempDir folder;
    const auto nowhere = folder / "missing-folder" / "out.svg";
    try {
        write_file_safely(nowhere, "text");
        ADD_FAILURE() << "no error raised";
    } catch (const WriteError& e) {
        EXPECT_NE(std::string(e.what()).find("out.svg"), std::string::npos);
    }
    EXPECT_THROW(write_file_safely(folder.path(), "text"), WriteError);
    EXPECT_EQ(entries_in(folder.path()), 0);
}

// A document replaces only an SVG document, told by its root element: what may stand before it
// (a prolog, comments, a DOCTYPE) says nothing by itself, as an HTML page has the same.
TEST(DocumentTarget, TellsAnSvgByItsRootElement)
{
    struct Case
    {
        std::string_view first_bytes;
        bool svg;
    };
    const Case cases[] = {
        { "<svg width=\"1000\">", true },
        { "\xEF\xBB\xBF\r\n  <svg/>", true },
        { "<?xml version=\"1.0\"?>\n<!-- made by hand -->\n<svg\n xmlns=\"x\">", true },
        { "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"a>b\" [ <!ENTITY e \"]>\"> ]><svg>",
            true },
        { "<svg:svg xmlns:svg=\"http://www.w3.org/2000/svg\">", true },
        { "<!DOCTYPE html>\n<html><body></body></html>", false },
        { "<!-- a note -->\nplain text", false },
        { "<!-- a comment never closed <svg>", false },
        { "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"/>", false },
        { "<svgdata/>", false },
        { "<svg", false }, // cut before its name ends: not known to be one
        { "text <svg>", false },
        { "", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first_bytes));
        EXPECT_EQ(holds_an_svg_document(c.first_bytes), c.svg);
    }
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
        { "a file without write permission is refused and kept, for root too", false,
            [](const TempDir& folder) {
                write_text(folder / "a.svg", "old");
                fs::permissions(folder / "a.svg",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
                return folder / "a.svg";
            },
            "a.svg", "write-protected", "old", 1 },
        { "any name the folder takes can be saved: the temporary name is short", false,
            [](const TempDir& folder) { return folder / (std::string(251, 'n') + ".svg"); },
            nullptr, std::nullopt, "", 1,
            [](const TempDir& folder) {
                EXPECT_EQ(read_text(folder / (std::string(251, 'n') + ".svg")), "new");
            } },
        { "a pipe that nothing reads from is refused at once, not waited on", false,
            [](const TempDir& folder) {
                EXPECT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
                return folder / "pipe";
            },
            nullptr, "nothing is reading from it", "", 1,
            [](const TempDir& folder) {
                EXPECT_TRUE(fs::is_fifo(fs::symlink_status(folder / "pipe")));
            } },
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
            write_file_safely(target, "new");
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
        EXPECT_THROW(write_file_safely(file, std::string(5000, 'x')), WriteError);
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
        EXPECT_EQ(read_text(folder / "a.png"), "old");
    }
    EXPECT_EQ(read_text(folder / "a.png"), "old");
    EXPECT_EQ(entries_in(folder.path()), 1);
}

// The content of a staged file has no name in its folder until it is complete, so a process
// killed outright (SIGKILL, a power cut) leaves nothing beside the target.
TEST(SafeWrite, ProcessKilledWhileWritingLeavesNothingBehind)
{
    TempDir folder;
    write_text(folder / "a.svg", "old");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        StagedFile staged(folder / "a.svg", std::string(1 << 20, 'x'));
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(read_text(folder / "a.svg"), "old");
    EXPECT_EQ(entries_in(folder.path()), 1);
}

// Where a folder takes no unnamed file (a USB stick's FAT), the temporary file has a name; an
// interrupted process removes the names it registered, then ends as the signal asks, whichever
// thread the signal reaches.
TEST(SafeWrite, InterruptedProcessRemovesItsTemporaryFiles)
{
    for (const int signal : { SIGTERM, SIGINT, SIGHUP }) {
        for (const bool thread_started_before : { false, true }) {
            SCOPED_TRACE(std::to_string(signal) + (thread_started_before ? " to a thread" : ""));
            TempDir folder;
            const auto temporary = folder / ".plumvera-test.tmp";
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // A thread started before the watcher takes the signal unblocked, as a library's
                // own thread would.
                std::optional<std::jthread> earlier;
                if (thread_started_before)
                    earlier.emplace([] {
                        for (;;)
                            ::pause();
                    });
                remove_unfinished_files_when_interrupted();
                write_text(temporary, "half of a document");
                unfinished_files::add(temporary);
                if (thread_started_before)
                    ::pthread_kill(earlier->native_handle(), signal);
                else
                    ::kill(::getpid(), signal);
                for (;;)
                    ::pause(); // until the signal ends the process
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), signal);
            EXPECT_FALSE(fs::exists(temporary));
        }
    }
}

TEST(SafeWrite, DevicesAreWrittenDirectlyAndStayDevices)
{
    write_file_safely("/dev/null", "nothing to keep");
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    try {
        write_file_safely("/dev/full", "no room");
        ADD_FAILURE() << "a full device took the bytes";
    } catch (const WriteError& e) {
        EXPECT_EQ(e.problem(), WriteProblem::disk_full) << e.what();
    }
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

TEST(SafeWrite, APipeThatIsReadGetsTheBytesAndStaysAPipe)
{
    TempDir folder;
    const auto pipe = folder / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The reader holds the pipe open before the write, as a program reading it would.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    write_file_safely(pipe, "through the pipe");
    std::string received(64, '\0');
    const ssize_t got = ::read(reader, received.data(), received.size());
    ::close(reader);
    ASSERT_GE(got, 0);
    received.resize(static_cast<std::size_t>(got));
    EXPECT_EQ(received, "through the pipe");
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipe)));
}

TEST(SafeWrite, RootKeepsAnotherUsersFileTheirsWithoutItsSetUserBit)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    TempDir folder;
    const auto file = folder / "theirs.svg";
    write_text(file, "old");
    ASSERT_EQ(::chown(file.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(::chmod(file.c_str(), 04755), 0);
    write_file_safely(file, "new");
    struct stat after;
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(read_text(file), "new");
    EXPECT_EQ(after.st_uid, nobody->pw_uid);
    EXPECT_EQ(after.st_gid, nobody->pw_gid);
    EXPECT_EQ(after.st_mode & 07777, 0755u);
}

// In a shared folder such as /tmp another user may plant a link to a file or a folder only root
// may write; the system does not follow such links for root, and neither does the writer, wherever
// the link stands in the path. Root's own link there is followed.
TEST(SafeWrite, LinkAnotherUserPlantedInASharedFolderIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "planting a link as another user takes root";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    TempDir folder;
    const auto shared = folder / "shared";
    fs::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const auto secret = folder / "root-only.conf";
    write_text(secret, "root's own settings");
    const auto private_folder = folder / "private";
    fs::create_directory(private_folder);
    write_text(private_folder / "target.svg", "root's own drawing");
    struct Case
    {
        const char* link;
        fs::path points_to;
        fs::path written; // through the link, from the shared folder
    };
    const Case cases[] = {
        { .link = "to-existing.svg", .points_to = secret, .written = "to-existing.svg" },
        { .link = "to-new.svg", .points_to = folder / "new", .written = "to-new.svg" },
        { .link = "evil", .points_to = private_folder, .written = "evil/target.svg" },
        { .link = "evil-too", .points_to = folder.path(), .written = "evil-too/private/fresh.svg" },
        { .link = "relative", .points_to = "../private", .written = "relative/./target.svg" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        const auto link = shared / c.link;
        fs::create_symlink(c.points_to, link);
        ASSERT_EQ(::lchown(link.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        try {
            write_file_safely(shared / c.written, "overwritten");
            ADD_FAILURE() << "the planted link was followed";
        } catch (const WriteError& e) {
            EXPECT_EQ(e.problem(), WriteProblem::permission_denied) << e.what();
        }
    }
    EXPECT_EQ(read_text(secret), "root's own settings");
    EXPECT_EQ(read_text(private_folder / "target.svg"), "root's own drawing");
    EXPECT_FALSE(fs::exists(folder / "new"));
    EXPECT_FALSE(fs::exists(private_folder / "fresh.svg"));
    EXPECT_EQ(entries_in(shared), 5);

    // Anywhere under the shared folder too: in the other user's own folder there, at any depth,
    // where the system's rule does not reach.
    const auto theirs = shared / "theirs";
    fs::create_directories(theirs / "deeper");
    for (const fs::path& made : { theirs, theirs / "deeper" })
        ASSERT_EQ(::chown(made.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    for (const fs::path& link : { theirs / "evil.svg", theirs / "deeper" / "evil.svg" }) {
        SCOPED_TRACE(link);
        fs::create_symlink(secret, link);
        ASSERT_EQ(::lchown(link.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        try {
            write_file_safely(link, "overwritten");
            ADD_FAILURE() << "the link in their own folder was followed";
        } catch (const WriteError& e) {
            EXPECT_EQ(e.problem(), WriteProblem::permission_denied) << e.what();
        }
    }
    EXPECT_EQ(read_text(secret), "root's own settings");

    // Folders made on the way (the batch command's -d) are made only past the links the rule
    // lets through: nothing is made in root's folder through the planted link.
    try {
        make_folders(shared / "evil" / "new-folder");
        ADD_FAILURE() << "a folder was made through the planted link";
    } catch (const WriteError& e) {
        EXPECT_EQ(e.problem(), WriteProblem::permission_denied) << e.what();
    }
    EXPECT_FALSE(fs::exists(private_folder / "new-folder"));

    fs::create_symlink(private_folder, shared / "root's");
    write_file_safely(shared / "root's" / "target.svg", "root's new drawing");
    EXPECT_EQ(read_text(private_folder / "target.svg"), "root's new drawing");
    EXPECT_TRUE(fs::is_symlink(shared / "root's"));
    make_folders(shared / "root's" / "made" / "deeper");
    EXPECT_TRUE(fs::is_directory(private_folder / "made" / "deeper"));
}

// In a sticky folder only a file's owner may rename over it, whatever the file's permissions: a
// save of two files, the second another user's writable file there, is refused before the first
// is replaced, and says why. The other user is root, the saving one "nobody", in a forked child.
TEST(SafeWrite, AnotherUsersFileInAStickyFolderIsRefusedBeforeAnyIsReplaced)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's file takes root to make";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    TempDir folder;
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    const fs::path shared = folder / "shared";
    fs::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const fs::path working = shared / "w.png";
    const fs::path document = shared / "doc.svg";
    write_text(working, "their working image");
    write_text(document, "<svg>root's</svg>");
    ASSERT_EQ(::chown(working.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(::chmod(document.c_str(), 0666), 0);
    enum Outcome { REFUSED = 10, CANNOT_SET_UP, NOT_REFUSED, WRONG_CAUSE };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
            ::_exit(CANNOT_SET_UP);
        try {
            std::vector<StagedFile> job;
            job.emplace_back(working, "new working image");
            job.emplace_back(document, "<svg>new</svg>");
            commit_together(job);
            ::_exit(NOT_REFUSED);
        } catch (const WriteError& e) {
            const std::string message = e.what();
            ::_exit(e.problem() == WriteProblem::permission_denied
                        && message.find("doc.svg") != std::string::npos
                        && message.find("another user") != std::string::npos
                    ? REFUSED
                    : WRONG_CAUSE);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), REFUSED);
    EXPECT_EQ(read_text(working), "their working image");
    EXPECT_EQ(read_text(document), "<svg>root's</svg>");
    EXPECT_EQ(entries_in(shared), 2);

    // Root may still replace another user's file there.
    write_file_safely(working, "root's working image");
    EXPECT_EQ(read_text(working), "root's working image");
}

#ifdef __linux__
// Another user may swap a folder of theirs in a shared folder with a link of theirs to a folder
// only root may write, over and over, while root saves into their folder. The path is walked once,
// from open folders, and every later step works from the folder found: each save goes into their
// folder or is refused, and nothing outside it is touched, whatever the system's own protection.
TEST(SafeWrite, AFolderSwappedWithALinkWhileSavingChangesNothingElse)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "swapping names as another user takes root";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    TempDir folder;
    const fs::path shared = folder / "shared";
    fs::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    const fs::path root_only = folder / "root-only";
    fs::create_directory(root_only);
    ASSERT_EQ(::chmod(root_only.c_str(), 0700), 0);
    write_text(root_only / "precious.svg", "root's own drawing");
    const fs::path theirs = shared / "share";
    const fs::path link = shared / "share-link";
    const fs::path stop = shared / "stop";

    // The other user: their folder and their link, then the two names swapped until told to stop.
    const pid_t swapper = ::fork();
    ASSERT_GE(swapper, 0);
    if (swapper == 0) {
        if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0
            || ::mkdir(theirs.c_str(), 0777) != 0
            || ::symlink(root_only.c_str(), link.c_str()) != 0)
            ::_exit(1);
        while (::access(stop.c_str(), F_OK) != 0)
            (void)::renameat2(AT_FDCWD, theirs.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
        ::_exit(0);
    }
    // Their folder and link are made before the first save.
    while (!fs::is_symlink(fs::symlink_status(link)) && !fs::is_symlink(fs::symlink_status(theirs)))
        std::this_thread::yield();

    constexpr int SAVES = 400;
    int saved = 0;
    int refused = 0;
    for (int i = 0; i < SAVES; ++i) {
        try {
            write_file_safely(theirs / "precious.svg", "written into their folder");
            ++saved;
        } catch (const WriteError&) {
            ++refused;
        }
    }
    write_text(stop, "");
    int status = 0;
    ASSERT_EQ(::waitpid(swapper, &status, 0), swapper);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::printf("%d saves into the swapped folder: %d written into it, %d refused\n", SAVES, saved,
        refused);
    EXPECT_EQ(read_text(root_only / "precious.svg"), "root's own drawing");
    EXPECT_EQ(entries_in(root_only), 1) << "a file was left in root's folder";
    EXPECT_GT(saved + refused, 0);
}
#endif

// In a folder that takes no new file the file is rewritten in place; on a disk too full for the
// new content the old one must stay whole. A small file system of its own, in a private mount
// namespace of a forked child, which then writes as an ordinary user (root only).
// As a user who may write the files but not their folder, saving a working image that fits and a
// document that does not: neither is touched, as each in-place rewrite reserves its room before
// the first one is written.
TEST(SafeWrite, RewriteInPlaceOnAFullDiskKeepsTheOldContent)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system takes root";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    TempDir folder;
    const fs::path disk = folder / "small-disk";
    fs::create_directory(disk);
    const std::string old_content(8 * 1024, 'A');
    enum Outcome { KEPT = 10, CANNOT_SET_UP, NOT_REFUSED, WRONG_CAUSE, OLD_CONTENT_LOST };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const fs::path file = disk / "signatura.svg";
        const fs::path working = disk / "treball.png";
        if (::unshare(CLONE_NEWNS) != 0
            || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0)
            ::_exit(CANNOT_SET_UP);
        write_text(file, old_content);
        write_text(working, old_content);
        write_text(disk / "filler", std::string(32 * 1024, 'F')); // 16 KB are left
        if (::chown(file.c_str(), nobody->pw_uid, nobody->pw_gid) != 0
            || ::chown(working.c_str(), nobody->pw_uid, nobody->pw_gid) != 0
            || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
            ::_exit(CANNOT_SET_UP);
        try {
            std::vector<StagedFile> job;
            job.emplace_back(working, std::string(4 * 1024, 'W'));
            job.emplace_back(file, std::string(40 * 1024, 'B'));
            commit_together(job);
            ::_exit(NOT_REFUSED);
        } catch (const WriteError& e) {
            if (e.problem() != WriteProblem::disk_full)
                ::_exit(WRONG_CAUSE);
        }
        ::_exit(read_text(file) == old_content && read_text(working) == old_content
                ? KEPT
                : OLD_CONTENT_LOST);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), KEPT);
}

// A writable file on a disk mounted read-only: the disk is the cause, not the file, whichever
// route the writer tries.
TEST(SafeWrite, AFileOnAReadOnlyDiskIsRefusedForItsDisk)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a file system takes root";
    TempDir folder;
    const fs::path disk = folder / "read-only-disk";
    fs::create_directory(disk);
    enum Outcome { SAID, CANNOT_SET_UP, NOT_REFUSED, WRONG_CAUSE, CHANGED };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const fs::path file = disk / "signatura.svg";
        if (::unshare(CLONE_NEWNS) != 0
            || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0)
            ::_exit(CANNOT_SET_UP);
        write_text(file, "<svg/>");
        if (::mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            ::_exit(CANNOT_SET_UP);
        try {
            write_file_safely(file, "<svg>new</svg>");
            ::_exit(NOT_REFUSED);
        } catch (const WriteError& e) {
            if (e.problem() != WriteProblem::read_only_file_system
                || std::string(e.what()).find("Read-only file system") == std::string::npos)
                ::_exit(WRONG_CAUSE);
        }
        ::_exit(read_text(file) == "<svg/>" ? SAID : CHANGED);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), SAID);
}

// Each refusal names its own cause: a read-only file system is not a write-protected file, and
// a name too long is neither.
TEST(SafeWrite, RefusalsNameTheirOwnCause)
{
    TempDir folder;
    // A read-only file system, mounted in a private namespace of a child process (root only).
    {
        const fs::path mounted = folder / "read-only";
        fs::create_directory(mounted);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            constexpr int CANNOT_MOUNT = 100;
            if (::unshare(CLONE_NEWNS) != 0
                || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                || ::mount("tmpfs", mounted.c_str(), "tmpfs", MS_RDONLY, nullptr) != 0)
                ::_exit(CANNOT_MOUNT);
            try {
                write_file_safely(mounted / "new.svg", "text");
            } catch (const WriteError& e) {
                ::_exit(static_cast<int>(e.problem()));
            }
            ::_exit(CANNOT_MOUNT + 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 100) {
            EXPECT_NE(::geteuid(), 0u) << "root could not mount a file system of its own";
        } else {
            EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(WriteProblem::read_only_file_system));
        }
    }
    try {
        write_file_safely(folder / (std::string(300, 'n') + ".svg"), "text");
        ADD_FAILURE() << "a name of 304 characters was written";
    } catch (const WriteError& e) {
        EXPECT_EQ(e.problem(), WriteProblem::name_too_long) << e.what();
    }
}
#endif

} // namespace

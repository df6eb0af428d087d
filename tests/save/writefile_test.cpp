// SPDX-License-Identifier: GPL-3.0-or-later
#include "save/writefile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "save/error.h"
#include "support/asnobody.h"
#include "support/tempdir.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tovix::save {
namespace {

namespace fs = std::filesystem;

using testing::ReadBytes;

std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The message a failed write raises, or "" when it succeeded.
std::string FailureOf(const fs::path& path, std::string_view bytes) {
    try {
        WriteFileReplacing(path, bytes);
    } catch (const Error& e) {
        return e.what();
    }
    return {};
}

TEST(WriteFileTest, WritesANewFileAndReplacesAnOldOneLeavingNothingElse) {
    testing::TempDir dir;
    const fs::path target = dir.Path() / "table.csv";
    const std::string big(3 << 20, 'x');  // more than one write
    for (const std::string& bytes : {std::string("a,b\r\n"), big, std::string()}) {
        WriteFileReplacing(target, bytes);
        EXPECT_EQ(ReadBytes(target), bytes);
        EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"table.csv"});
    }
}

TEST(WriteFileTest, AFailedWriteLeavesNoFileAndNamesTheCause) {
    testing::TempDir dir;
    // A folder in the target's place: the rename fails after the whole text was written.
    const fs::path folder = dir.Path() / "taken.csv";
    fs::create_directory(folder);
    dir.Write("taken.csv/inside", "kept");
    const std::string message = FailureOf(folder, "a,b\r\n");
    EXPECT_TRUE(message.starts_with("Cannot create file " + folder.string() + ": ")) << message;
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"taken.csv"});
    EXPECT_EQ(ReadBytes(folder / "inside"), "kept");

    // A folder that does not exist.
    const fs::path missing = dir.Path() / "no-such-folder" / "table.csv";
    EXPECT_TRUE(FailureOf(missing, "x").starts_with("Cannot create file " + missing.string()));
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"taken.csv"});
}

#ifndef _WIN32
// A read-only folder, for a user that permissions hold for (as root, in a child that has become
// nobody): the old file stays as it was and no temporary file appears.
TEST(WriteFileTest, AReadOnlyFolderKeepsTheOldFile) {
    testing::TempDir dir;
    const fs::path folder = dir.Path() / "readonly";
    const std::string old = dir.Write("readonly/table.csv", "old");
    fs::permissions(dir.Path(), fs::perms::all);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);
    testing::ExpectAsNobody([&] {
        const std::string message = FailureOf(old, "new");
        return message == "Cannot create file " + old + ": Permission denied" &&
               ReadBytes(old) == "old" && Names(folder) == std::vector<std::string>{"table.csv"};
    });
    fs::permissions(folder, fs::perms::owner_all);
}
#endif

#ifndef _WIN32
using testing::ExpectAsNobody;
using testing::kNobody;

struct stat StatusOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
}

// Writing to a link writes the file at the end of its chain, beside that file, and the links
// stay links; a dangling link's file is created. Another name of the file (a hard link) keeps the
// old content: the name written to is given a new file.
TEST(WriteFileTest, ALinkStaysALinkAndItsFileIsWritten) {
    testing::TempDir dir;
    const std::string target = dir.Write("data/table.csv", "old");
    fs::create_directory(dir.Path() / "out");
    fs::create_symlink("../data/table.csv", dir.Path() / "out/middle.csv");  // relative
    fs::create_symlink(dir.Path() / "out/middle.csv", dir.Path() / "out/table.csv");
    WriteFileReplacing(dir.Path() / "out/table.csv", "new");
    EXPECT_EQ(ReadBytes(target), "new");
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "out/table.csv"));
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "out/middle.csv"));
    EXPECT_EQ(Names(dir.Path() / "out"), (std::vector<std::string>{"middle.csv", "table.csv"}));
    EXPECT_EQ(Names(dir.Path() / "data"), std::vector<std::string>{"table.csv"});

    fs::create_symlink("gone.csv", dir.Path() / "data/dangling.csv");
    WriteFileReplacing(dir.Path() / "data/dangling.csv", "created");
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "data/dangling.csv"));
    EXPECT_EQ(ReadBytes(dir.Path() / "data/gone.csv"), "created");

    fs::create_symlink("loop.csv", dir.Path() / "data/loop.csv");
    EXPECT_EQ(FailureOf(dir.Path() / "data/loop.csv", "x"),
              "Cannot create file " + (dir.Path() / "data/loop.csv").string() +
                  ": Too many levels of symbolic links");

    fs::create_hard_link(target, dir.Path() / "data/second.csv");
    WriteFileReplacing(target, "newer");
    EXPECT_EQ(ReadBytes(target), "newer");
    EXPECT_EQ(ReadBytes(dir.Path() / "data/second.csv"), "new");
    EXPECT_EQ(Names(dir.Path() / "data"),
              (std::vector<std::string>{"dangling.csv", "gone.csv", "loop.csv", "second.csv",
                                        "table.csv"}));
}

// A link that another user placed in a folder everyone may write to and only owners remove from
// (/tmp) is not followed, as the system follows none: it could make the export write anywhere.
TEST(WriteFileTest, ALinkAnotherUserPlacedInASharedFolderIsNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can place a link as another user";
    testing::TempDir dir;
    const std::string target = dir.Write("private/table.csv", "old");
    const fs::path shared = dir.Path() / "shared";
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    const fs::path link = shared / "table.csv";
    fs::create_symlink(target, link);
    ASSERT_EQ(::lchown(link.c_str(), kNobody, kNobody), 0);
    EXPECT_EQ(FailureOf(link, "new"),
              "Cannot create file " + link.string() + ": Permission denied");
    EXPECT_EQ(ReadBytes(target), "old");
    // One of this user's own there is followed.
    ASSERT_EQ(::lchown(link.c_str(), 0, 0), 0);
    WriteFileReplacing(link, "new");
    EXPECT_EQ(ReadBytes(target), "new");
}

// A replaced file keeps its permission bits, and its owner and group where the writing user may
// set them (root may); where not, the write says that the owner changed.
TEST(WriteFileTest, AReplacedFileKeepsItsModeAndWhereItMayItsOwner) {
    testing::TempDir dir;
    fs::permissions(dir.Path(), fs::perms::all);
    const fs::path file = dir.Write("mine.csv", "old");
    ::chmod(file.c_str(), 0640);
    EXPECT_FALSE(WriteFileReplacing(file, "new").ownerChanged);
    EXPECT_EQ(StatusOf(file).st_mode & 07777, 0640u);
    ::chmod(file.c_str(), 0604);
    EXPECT_FALSE(WriteFileReplacing(file, "newer").ownerChanged);
    EXPECT_EQ(StatusOf(file).st_mode & 07777, 0604u);
    EXPECT_EQ(ReadBytes(file), "newer");

    if (::geteuid() != 0) return;  // the rest needs a second user
    // Root keeps another user's ownership.
    const fs::path theirs = dir.Write("theirs.csv", "old");
    ASSERT_EQ(::chown(theirs.c_str(), kNobody, kNobody), 0);
    ::chmod(theirs.c_str(), 0600);
    EXPECT_FALSE(WriteFileReplacing(theirs, "new").ownerChanged);
    EXPECT_EQ(StatusOf(theirs).st_uid, kNobody);
    EXPECT_EQ(StatusOf(theirs).st_gid, kNobody);
    EXPECT_EQ(StatusOf(theirs).st_mode & 07777, 0600u);

    // Nobody, in a folder it may write to, cannot keep root's ownership: the file becomes
    // nobody's, keeps its mode, and the write says so.
    const fs::path roots = dir.Write("open/roots.csv", "old");
    fs::permissions(dir.Path() / "open", fs::perms::all);
    ::chmod(roots.c_str(), 0664);
    ExpectAsNobody([&] {
        const Replaced replaced = WriteFileReplacing(roots, "new");
        const struct stat now = StatusOf(roots);
        return replaced.ownerChanged && now.st_uid == kNobody && (now.st_mode & 07777) == 0664 &&
               ReadBytes(roots) == "new";
    });
}
#endif

TEST(SameFileTest, OtherSpellingsAndLinksOfOneFileAreTheSame) {
    testing::TempDir dir;
    const fs::path save = dir.Write("game/save.eug", "x");
    dir.Write("game/other.eug", "y");
    fs::create_directory(dir.Path() / "elsewhere");
    EXPECT_TRUE(SameFile(save, save));
    EXPECT_TRUE(SameFile(save, dir.Path() / "elsewhere" / ".." / "game" / "save.eug"));
    EXPECT_FALSE(SameFile(save, dir.Path() / "game" / "other.eug"));
    EXPECT_FALSE(SameFile(save, dir.Path() / "game" / "save.csv"));  // missing
    // A path that names no file yet is compared by its spelling, normalised.
    const fs::path gone = dir.Path() / "game" / "gone.eug";
    EXPECT_TRUE(SameFile(gone, dir.Path() / "game" / "." / "gone.eug"));
    EXPECT_FALSE(SameFile(gone, dir.Path() / "gone.eug"));
#ifndef _WIN32
    fs::create_symlink(save, dir.Path() / "link.eug");
    EXPECT_TRUE(SameFile(dir.Path() / "link.eug", save));
    fs::create_hard_link(save, dir.Path() / "hard.eug");
    EXPECT_TRUE(SameFile(dir.Path() / "hard.eug", save));
#endif
}

}  // namespace
}  // namespace tovix::save

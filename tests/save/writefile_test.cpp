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
#include "support/tempdir.h"

#ifndef _WIN32
#include <grp.h>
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
    const auto writeFails = [&] {
        const std::string message = FailureOf(old, "new");
        return message == "Cannot create file " + old + ": Permission denied" &&
               ReadBytes(old) == "old" && Names(folder) == std::vector<std::string>{"table.csv"};
    };
    if (::geteuid() != 0) {
        EXPECT_TRUE(writeFails());
    } else {
        constexpr uid_t kNobody = 65534;
        EXPECT_EXIT(
            {
                if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 ||
                    ::setuid(kNobody) != 0) {
                    ::_exit(2);
                }
                ::_exit(writeFails() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
    fs::permissions(folder, fs::perms::owner_all);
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

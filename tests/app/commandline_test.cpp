// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/commandline.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tovix::app {
namespace {

using Action = CommandLine::Action;

// Checks how arguments become an action, a file and an error text, how a usage error is worded,
// and how a file name becomes an absolute path. The tests call the functions directly and share no
// state. File names are compared byte for byte, so they need not be valid UTF-8.
TEST(CommandLineTest, TakesOneSaveOrAskForHelpOrTheVersion) {
    struct Case {
        std::vector<std::string> args;
        Action action;
        std::string file;
    };
    // No argument at all runs without a file, but an empty argument is an error. After "--" even
    // "--help" names a file. With {"game.eug", "--version"} the option wins and the file is left
    // empty.
    const std::vector<Case> cases = {
        {{}, Action::Run, ""},
        {{"game.eug"}, Action::Run, "game.eug"},
        {{"/saves/\xE9t\xE9.eug"}, Action::Run, "/saves/\xE9t\xE9.eug"},  // not UTF-8
        {{"--", "-odd.eug"}, Action::Run, "-odd.eug"},
        {{"--help"}, Action::Help, ""},
        {{"-h"}, Action::Help, ""},
        {{"game.eug", "--version"}, Action::Version, ""},
        {{"--", "--help"}, Action::Run, "--help"},
        {{"--bogus"}, Action::Error, ""},
        {{"a.eug", "b.eug"}, Action::Error, ""},
        {{""}, Action::Error, ""},
#ifdef _WIN32
        {{"/?"}, Action::Help, ""},  // as Windows' programs take it
#else
        {{"/?"}, Action::Run, "/?"},
#endif
    };
    for (const Case& c : cases) {
        const CommandLine line = ParseCommandLine(c.args);
        // front() on an empty vector is undefined, so the case without arguments needs its own
        // label.
        const std::string args = c.args.empty() ? "(none)" : c.args.front();
        EXPECT_EQ(line.action, c.action) << args;
        EXPECT_EQ(line.file, c.file) << args;
        // An error text must be present exactly when the action is Error.
        EXPECT_EQ(line.error.empty(), c.action != Action::Error) << args;
    }
}

TEST(CommandLineTest, AUsageErrorIsTwoLines) {
    EXPECT_EQ(UsageErrorText("unknown option --bogus"),
              "tovix: unknown option --bogus\nTry 'tovix --help' for more information.\n");
}

TEST(CommandLineTest, ARelativeFileIsTakenFromTheCurrentFolderByteForByte) {
    const std::filesystem::path here = std::filesystem::current_path();
    EXPECT_EQ(FullPath("game.eug"), (here / "game.eug").string());
    // Both "." parts drop out, the leading one and the inner one.
    EXPECT_EQ(FullPath("./saves/./game.eug"), (here / "saves" / "game.eug").string());
    // ".." stays: the folder before it may be a link.
    EXPECT_EQ(FullPath("../game.eug"), (here / ".." / "game.eug").string());
    const std::string absolute = (here / "x.eug").string();
    EXPECT_EQ(FullPath(absolute), absolute);
#ifndef _WIN32
    // Joined as plain strings, so each \xE9 must stay one byte and not become UTF-8's two.
    EXPECT_EQ(FullPath("\xE9t\xE9.eug"), here.string() + "/\xE9t\xE9.eug");
#endif
}

}  // namespace
}  // namespace tovix::app

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tovix::app {

// What the viewer was asked for on its command line: `tovix [FILE]`, `tovix --help`,
// `tovix --version`. Plain C++, so that --help and --version answer before any window or
// display is needed.
struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    std::string file;   // the save to open at start, as given (bytes); empty for none
    std::string error;  // for Error: what was wrong, for the standard error
};

// Whether `arg` asks for help: "--help", "-h", and on Windows also "/?", as its programs take it.
bool IsHelpSwitch(std::string_view arg);

// `args` are the arguments after the program's name, as bytes. "--" ends the options, so that a
// file whose name starts with "-" can be given.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The text of --help, and of --version.
std::string UsageText();
std::string VersionText();
// The message of a usage error: the error, then where the help is.
std::string UsageErrorText(const std::string& error);

// The exit status of a command line that cannot be followed (BSD's EX_USAGE).
inline constexpr int kExitUsage = 64;

// `file` as a full path with the system's own separators: a relative one taken from the current
// folder, every other byte kept.
std::string FullPath(const std::string& file);

}  // namespace tovix::app

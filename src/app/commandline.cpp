// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "save/nativepath.h"
#include "version.h"

namespace tovix::app {

// Turns the viewer's arguments into one action, a file or an error, and supplies the texts and the
// full path that go with it. ParseCommandLine reads from left to right and returns at the first
// help, version or error it meets, so "--help --bad" gives help but "--bad --help" gives an error.
// No function here prints or exits.
bool IsHelpSwitch(std::string_view arg) {
#ifdef _WIN32
    if (arg == "/?") return true;
#endif
    return arg == "--help" || arg == "-h";
}

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    bool options = true;
    for (const std::string& arg : args) {
        // Only the first "--" ends the options; a second one is taken as a file name.
        if (options && arg == "--") {
            options = false;
        } else if (options && IsHelpSwitch(arg)) {
            return {CommandLine::Action::Help, {}, {}};
        } else if (options && arg == "--version") {
            return {CommandLine::Action::Version, {}, {}};
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is too short to be an option and passes as a file name.
            return {CommandLine::Action::Error, {}, "unknown option " + arg};
        } else if (!line.file.empty()) {
            return {CommandLine::Action::Error, {}, "one save at a time: " + arg};
        } else if (arg.empty()) {
            // An empty file means that none was given, so an empty argument can't be stored as
            // one.
            return {CommandLine::Action::Error, {}, "an empty file name"};
        } else {
            line.file = arg;
        }
    }
    return line;
}

std::string UsageText() {
    return "Usage: tovix [FILE]\n"
           "       tovix --help | --version\n"
           "\n"
           "Shows the country table of a Europa Universalis saved game (.eug) and refreshes it\n"
           "when the game saves again. FILE is opened at start, as Open would open it.\n"
           "\n"
           "  -h, --help   this text\n"
           "  --version    the version\n"
           "\n"
           "tovix-table prints the same table in a terminal.\n";
}

std::string UsageErrorText(const std::string& error) {
    return "tovix: " + error + "\nTry 'tovix --help' for more information.\n";
}

std::string VersionText() {
    return std::string("Tovix ") + kVersion + "\n";
}

std::string FullPath(const std::string& file) {
    std::filesystem::path path = save::FileSystemPath(file);
    if (path.is_absolute()) return save::CorePath(path.make_preferred());
    std::error_code error;
    const std::filesystem::path here = std::filesystem::current_path(error);
    // Without a current folder the name is returned just as it was given.
    if (error) return file;
    // "." goes; ".." stays, since the folder before it may be a link to elsewhere.
    std::filesystem::path full = (here / path).make_preferred();
    // Compares whole components, so a name like "a..b" doesn't count. From /home/a, "./x.eug"
    // gives /home/a/x.eug, while "../x.eug" gives /home/a/../x.eug.
    for (const std::filesystem::path& part : path) {
        if (part == "..") return save::CorePath(full);
    }
    return save::CorePath(full.lexically_normal());
}

}  // namespace tovix::app

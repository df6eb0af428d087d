// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "options.h"

namespace tovix::table {

// Exit statuses of tovix-table.
inline constexpr int kExitOk = 0;
inline constexpr int kExitError = 1;     // an error ended the load or the scan
inline constexpr int kExitNotASave = 2;  // the file is missing or is not a save
inline constexpr int kExitUsage = 64;    // the command line cannot be followed
inline constexpr int kExitOutput = 74;   // the table could not be written

// The character set of the terminal, which the aligned table is written in.
enum class TerminalText {
    SaveBytes,  // the save's own bytes serve (a terminal of an 8-bit character set)
    Utf8,
    CodePage,  // another character set, reached from UTF-8 by Environment::utf8ToTerminal
};

// What the run takes from its surroundings rather than from the command line.
struct Environment {
    std::string appDir;              // the program's folder, ending in a separator
    char localeDecimalSymbol = '.';  // the user's decimal symbol, for the aligned table
    TerminalText terminal = TerminalText::SaveBytes;
    std::string (*utf8ToTerminal)(std::string_view utf8) = nullptr;  // for CodePage
};

// Reads the save as the viewer's refresh does (without storing its path) and appends the table
// to `out`, messages to `err`. Returns the exit status; `out` stays empty unless it is kExitOk.
int RunTable(const Options& options, const Environment& env, std::string& out, std::string& err);

// Reads the saves of --history (without storing a path) and appends their table to `out`, and
// to `err` the saves that failed, the duplicates, the countries skipped and, when the saves are
// in the order of their file times, why. The table of the saves that were read is printed also
// when some failed; the exit status is then that of the first that failed.
int RunHistory(const Options& options, const Environment& env, std::string& out, std::string& err);

// The whole program between the arguments and the two output streams, usage errors included.
int RunCommandLine(const std::vector<std::string>& args, const Environment& env, std::string& out,
                   std::string& err);

}  // namespace tovix::table

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "options.h"
#include "table/tableformat.h"

namespace tovix::table {}

// The command line program of the core; it prints the core's table (tovix::table).
namespace tovix::command {

using namespace table;

// Exit statuses of tovix-table (those of BSD's sysexits.h from 64 on).
inline constexpr int kExitOk = 0;
inline constexpr int kExitError = 1;        // an error in what the save holds ended the scan
inline constexpr int kExitNotASave = 2;     // no file there, a directory, or not a save
inline constexpr int kExitUsage = 64;       // the command line cannot be followed
inline constexpr int kExitCannotRead = 66;  // the save is there but cannot be opened or read
inline constexpr int kExitSystem = 71;      // out of memory, or another failure of the system
inline constexpr int kExitOutput = 74;      // the table could not be written

// The exit status of a run that `error` ended: kExitCannotRead for a file that cannot be opened
// or read, kExitError for another error of the program's own, kExitSystem for anything else (out
// of memory, no thread to be had).
int ExitStatusOf(const std::exception& error);

// The character set of the terminal, which the aligned table is written in.
enum class TerminalText {
    SaveBytes,  // the save's own bytes serve (a terminal of an 8-bit character set)
    Utf8,
    CodePage,  // another character set, reached from UTF-8 by Environment::utf8ToTerminal
    // A console that takes characters rather than bytes (Windows): every format is written in
    // UTF-8, which the output turns into the console's characters.
    Console,
};

// What the run takes from its surroundings rather than from the command line.
struct Environment {
    std::string appDir;              // the program's folder, ending in a separator
    char localeDecimalSymbol = '.';  // the user's decimal symbol, for the aligned table
    TerminalText terminal = TerminalText::SaveBytes;
    std::string (*utf8ToTerminal)(std::string_view utf8) = nullptr;  // for CodePage
    // A path as the core keeps it, in the terminal's character set; none: its bytes serve.
    std::string (*pathToTerminal)(std::string_view path) = nullptr;
    // The command line's texts are UTF-8 whatever the terminal (Windows' wide command line).
    bool utf8Arguments = false;
    // The line end of the texts for people, the aligned table and the help: the system's ("\r\n"
    // on Windows). CSV lines always end in CR LF and TSV lines in LF.
    std::string_view textLineEnd = "\n";
    // What a file argument stands for (Windows' wildcards); none: itself.
    std::vector<std::string> (*expandFileArgument)(const std::string& arg) = nullptr;
};

// `path` as the terminal shows it.
std::string TerminalPath(std::string_view path, const Environment& env);

// The error box's text for `error`, a path in it as the terminal shows it.
std::string TerminalErrorText(const std::exception& error, const Environment& env);

// Reads the save as the viewer's refresh does (without storing its path) and writes the table to
// `out` as it formats it, messages to `err`. Returns the exit status; nothing goes to `out` unless
// it is kExitOk. Errors of `out` (and of memory while the table is written) propagate.
int RunTable(const Options& options, const Environment& env, TableSink& out, std::string& err);
// The same, the table appended to `out`.
int RunTable(const Options& options, const Environment& env, std::string& out, std::string& err);

// Reads the saves of --history (without storing a path) and appends their table to `out`, and
// to `err` the saves that failed, the duplicates, the countries skipped and, when the saves are
// in the order of their file times, why. The table of the saves that were read is printed also
// when some failed; the exit status is then that of the first that failed.
int RunHistory(const Options& options, const Environment& env, TableSink& out, std::string& err);

// The whole program between the arguments and the two output streams, usage errors included.
int RunCommandLine(const std::vector<std::string>& args, const Environment& env, TableSink& out,
                   std::string& err);
int RunCommandLine(const std::vector<std::string>& args, const Environment& env, std::string& out,
                   std::string& err);

}  // namespace tovix::command

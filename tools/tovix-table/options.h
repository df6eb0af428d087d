// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tovix::table {}

// The command line program of the core; it prints the core's table (tovix::table).
namespace tovix::command {

using namespace table;

enum class Format { Aligned, Tsv, Csv, Json };

struct Options {
    bool help = false;
    bool version = false;
    std::optional<std::string> namesPath;  // unset: found by save::FindNameTable
    std::vector<std::string> marks;        // in the order given
    std::vector<int> sortColumns;          // grid columns, in the order given
    std::optional<char> decimal;           // unset: the format's default
    Format format = Format::Aligned;
    bool utf8 = false;                     // texts as UTF-8 in every format
    std::optional<std::string> sincePath;  // an earlier save of the game to compare with
    std::string savePath;
    // --history: a table of the saves over time, which are then in historyPaths (savePath is
    // unused); --column: one figure of them, a grid column of a figure.
    bool history = false;
    std::vector<std::string> historyPaths;
    std::optional<int> historyColumn;
};

// A command line that cannot be followed; the message names what is wrong.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

// Whether `arg` asks for help: "--help", "-h", and on Windows also "/?", as its programs take it.
bool IsHelpSwitch(std::string_view arg);

// Reads the arguments after the program name. "--help" or "-h" anywhere wins over everything
// else, except as the value of an option ("--mark -h" marks the tag "-h") or after "--"; then
// "--version", likewise.
// Raises UsageError for an unknown option, a missing or bad value, both --tsv and --csv, or
// other than exactly one SAVE; with --history for no SAVE, --sort, --mark or --since, and
// --column without --history or of a column that is no figure.
// Each file argument (not an option's value) is taken as the names that `expand` gives for it,
// where given.
Options ParseOptions(const std::vector<std::string>& args,
                     std::vector<std::string> (*expand)(const std::string&) = nullptr);

// The grid column named by `text`: its number from 0, or its header text compared without
// regard to case ("Marked" for column 0, whose header is empty).
std::optional<int> ColumnFromText(std::string_view text);

// The text --help prints.
std::string UsageText();

// The text --version prints: "tovix-table (Tovix) VERSION".
std::string VersionText();

// The message of a usage error: the error, then where the help is.
std::string UsageErrorText(const std::string& error);

}  // namespace tovix::command

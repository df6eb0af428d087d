// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tablerun.h"

// The few things tovix-table needs of the operating system.
namespace tovix::table {}

// The command line program of the core; it prints the core's table (tovix::table).
namespace tovix::command {

using namespace table;

// The folder of the running program, ending in a separator. `argv0` serves only where the
// system cannot tell the program's own path.
std::string ExecutableDir(const char* argv0);

// The command line, the program's name first, as the core takes paths: on Windows from the wide
// command line as UTF-8, elsewhere argv's bytes as they are.
std::vector<std::string> CommandArguments(int argc, char** argv);

// A file argument as Windows programs take it: a name whose last part holds "*" or "?" stands
// for the files and folders that match it, in the order of their names ("." and ".." never);
// one that matches nothing stays as it is, so that the run names it. Elsewhere the shell has
// expanded the patterns, and every argument stays as it is.
std::vector<std::string> ExpandWildcards(const std::string& arg);

// Makes stdout write bytes as they are, so that no LF becomes CR LF on Windows.
void SetBinaryStdout();

// The first character of the user's regional decimal symbol, "." when it cannot be read.
char UserDecimalSymbol();

// The terminal's character set as the user's locale (or the Windows console) names it, and the
// conversion to it where it is neither UTF-8 nor an 8-bit set the save's bytes serve; on
// Windows, a console that takes characters when stdout is one, paths in messages kept in UTF-8
// when stderr is one, the wide command line's UTF-8 and the system's line end for texts.
void SetTerminalText(Environment& env);

// Writes the messages (`text`, in the character set SetTerminalText chose for them) to stderr: to
// a Windows console as characters, the text taken as UTF-8; else as bytes, as they are.
void WriteMessages(const std::string& text);

// Gives a standard stream that the caller left closed a descriptor that cannot be written, so
// that no file the program opens takes its place and writing to it fails as it should.
void GuardStandardStreams();

// A write to stdout that failed; Cause() is the system's error number.
class OutputError : public std::runtime_error {
public:
    explicit OutputError(int cause);
    int Cause() const { return cause_; }

private:
    int cause_;
};

// The table's way to stdout, written as it comes (in binary mode, see SetBinaryStdout); to a
// Windows console as characters, the lines taken as UTF-8. A write that fails raises
// OutputError, so that the run stops there.
class StdoutSink final : public TableSink {
public:
    StdoutSink();
    void Write(std::string_view lines) override;
    // Flushes and closes stdout. Returns 0, or the error number of the flush or close that
    // failed.
    int Close();

private:
    [[maybe_unused]] void* console_ = nullptr;  // the console's handle when stdout is one (Windows)
};

}  // namespace tovix::command

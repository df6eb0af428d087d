// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "tovix-table/platform.h"
#include "tovix-table/tablerun.h"

// Carries one command line from raw arguments to exit status. The environment is filled before
// RunCommandLine, which gets the sink for its output and err for its messages. err is printed
// last, after stdout is closed, so that a failure to write can still join it.
int main(int argc, char** argv) {
    using namespace tovix::command;
    GuardStandardStreams();
    SetBinaryStdout();
    StdoutSink out;
    std::string err;
    int status = kExitError;
    Environment env;
    int cause = 0;
    try {
        std::vector<std::string> args = CommandArguments(argc, argv);
        env.appDir = ExecutableDir(args.empty() ? nullptr : args.front().c_str());
        env.localeDecimalSymbol = UserDecimalSymbol();
        SetTerminalText(env);
        env.expandFileArgument = ExpandWildcards;
        if (!args.empty()) args.erase(args.begin());
        status = RunCommandLine(args, env, out, err);
    } catch (const OutputError& e) {
        cause = e.Cause();
    } catch (const std::exception& e) {
        err += TerminalErrorText(e, env);
        err += '\n';
        status = ExitStatusOf(e);
    }
    // Closing flushes what is still buffered, so a full disk may show only here. A cause caught
    // earlier is kept, and either one replaces the status.
    if (const int closing = out.Close(); cause == 0) cause = closing;
    if (cause != 0) {
        err += "tovix-table: cannot write the table: ";
        err += std::strerror(cause);
        err += '\n';
        status = kExitOutput;
    }
    WriteMessages(err);
    return status;
}

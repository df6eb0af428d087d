#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "save/error.h"
#include "tovix-table/platform.h"
#include "tovix-table/tablerun.h"

int main(int argc, char** argv) {
    using namespace tovix::table;
    GuardStandardStreams();
    std::string out;
    std::string err;
    int status = kExitError;
    try {
        const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
        Environment env{ExecutableDir(argc > 0 ? argv[0] : nullptr), UserDecimalSymbol()};
        SetTerminalText(env);
        status = RunCommandLine(args, env, out, err);
    } catch (const std::exception& e) {
        out.clear();
        err += tovix::ErrorBoxText(tovix::ErrorMessage(e));
        err += '\n';
        status = kExitError;
    }
    SetBinaryStdout();
    if (const int cause = WriteStdout(out); cause != 0) {
        err += "tovix-table: cannot write the table: ";
        err += std::strerror(cause);
        err += '\n';
        status = kExitOutput;
    }
    std::fwrite(err.data(), 1, err.size(), stderr);
    return status;
}

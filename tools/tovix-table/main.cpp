#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "tovix-table/platform.h"
#include "tovix-table/tablerun.h"

int main(int argc, char** argv) {
    using namespace tovix::table;
    std::string out;
    std::string err;
    int status = kExitError;
    try {
        const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
        const Environment env{ExecutableDir(argc > 0 ? argv[0] : nullptr), UserDecimalSymbol()};
        status = RunCommandLine(args, env, out, err);
    } catch (const std::exception& e) {
        out.clear();
        err += e.what();
        err += '\n';
        status = kExitError;
    }
    SetBinaryStdout();
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fwrite(err.data(), 1, err.size(), stderr);
    return std::fflush(stdout) == 0 ? status : kExitError;
}

#pragma once

#include <string>

// The few things tovix-table needs of the operating system.
namespace tovix::table {

// The folder of the running program, ending in a separator. `argv0` serves only where the
// system cannot tell the program's own path.
std::string ExecutableDir(const char* argv0);

// Makes stdout write bytes as they are, so that no LF becomes CR LF on Windows.
void SetBinaryStdout();

// The first character of the user's regional decimal symbol, "." when it cannot be read.
char UserDecimalSymbol();

}  // namespace tovix::table

// SPDX-License-Identifier: GPL-3.0-or-later
#include "console.h"

#include <cstdio>

#include "save/winapi.h"

namespace tovix::app {

#ifdef _WIN32

namespace {

bool WriteAll(HANDLE out, const std::string& text) {
    DWORD written = 0;
    return WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size();
}

}  // namespace

void PrintForUser(const std::string& text) {
    // Redirected to a file or a pipe, or started from a shell that hands over its handles.
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out != nullptr && out != INVALID_HANDLE_VALUE && GetFileType(out) != FILE_TYPE_UNKNOWN &&
        WriteAll(out, text)) {
        return;
    }
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, 0, nullptr);
        const bool written = console != INVALID_HANDLE_VALUE && WriteAll(console, text);
        if (console != INVALID_HANDLE_VALUE) CloseHandle(console);
        FreeConsole();
        if (written) return;
    }
    MessageBoxA(nullptr, text.c_str(), "Tovix", MB_OK | MB_ICONINFORMATION);
}

#else

void PrintForUser(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

#endif

}  // namespace tovix::app

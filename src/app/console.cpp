// SPDX-License-Identifier: GPL-3.0-or-later
#include "console.h"

#include <cstdio>

#include "save/winapi.h"

#ifdef _WIN32
#include "save/consoletext.h"
#include "save/nativepath.h"
#endif

namespace tovix::app {

#ifdef _WIN32

namespace {

// To a console as characters, whatever its code page; to a file or a pipe as UTF-8 bytes.
bool WriteAll(HANDLE out, const std::string& text) {
    if (save::IsConsole(out)) return save::WriteConsoleUtf8(out, text);
    DWORD written = 0;
    return WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size();
}

void Print(DWORD stream, const std::string& text, UINT icon) {
    // Redirected to a file or a pipe, or started from a shell that hands over its handles.
    const HANDLE out = GetStdHandle(stream);
    if (out != nullptr && out != INVALID_HANDLE_VALUE && GetFileType(out) != FILE_TYPE_UNKNOWN &&
        WriteAll(out, text)) {
        return;
    }
    // The console of the program that started the viewer; one the viewer is attached to already
    // (Wine gives a program without a console of its own its parent's) serves as well.
    const bool attached = AttachConsole(ATTACH_PARENT_PROCESS);
    if (attached || GetLastError() == ERROR_ACCESS_DENIED) {
        const HANDLE console =
            CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        const bool written = console != INVALID_HANDLE_VALUE && WriteAll(console, text);
        if (console != INVALID_HANDLE_VALUE) CloseHandle(console);
        if (attached) FreeConsole();
        if (written) return;
    }
    MessageBoxW(nullptr, save::WidePath(text).c_str(), L"Tovix", MB_OK | icon);
}

}  // namespace

void PrintForUser(const std::string& text) {
    Print(STD_OUTPUT_HANDLE, text, MB_ICONINFORMATION);
}

void PrintErrorForUser(const std::string& text) {
    Print(STD_ERROR_HANDLE, text, MB_ICONERROR);
}

#else

void PrintForUser(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

void PrintErrorForUser(const std::string& text) {
    std::fputs(text.c_str(), stderr);
}

#endif

}  // namespace tovix::app

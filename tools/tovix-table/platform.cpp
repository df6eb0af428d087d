// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "save/consoletext.h"
#include "save/nativepath.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#else
#include <fcntl.h>
#include <langinfo.h>
#include <unistd.h>
#ifdef __APPLE__
#include <mach-o/dyld.h>
#endif
#endif

namespace tovix::command {

namespace {

std::string WithTrailingSeparator(const std::filesystem::path& dir) {
    std::string text = save::CorePath(dir);
    if (text.empty() || (text.back() != '/' && text.back() != '\\')) {
        text += static_cast<char>(std::filesystem::path::preferred_separator);
    }
    return text;
}

// The program's own path as the system knows it; empty when it cannot tell.
std::filesystem::path OwnPath() {
#ifdef _WIN32
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) return std::wstring(buffer.data(), n);
        buffer.resize(buffer.size() * 2);
    }
#elif defined(__APPLE__)
    std::uint32_t size = 0;
    _NSGetExecutablePath(nullptr, &size);
    std::vector<char> buffer(size + 1);
    if (_NSGetExecutablePath(buffer.data(), &size) != 0) return {};
    return std::string(buffer.data());
#else
    std::error_code ec;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : path;
#endif
}

}  // namespace

std::string ExecutableDir(const char* argv0) {
    std::filesystem::path path = OwnPath();
    if (path.empty() && argv0 != nullptr && *argv0 != '\0') {
        std::error_code ec;
        path = std::filesystem::absolute(save::FileSystemPath(argv0), ec);
        if (ec) path.clear();
    }
    if (path.empty()) return WithTrailingSeparator(std::filesystem::current_path());
    return WithTrailingSeparator(path.parent_path());
}

std::vector<std::string> CommandArguments(int argc, char** argv) {
#ifdef _WIN32
    // argv holds the arguments in the ANSI code page, which may lack the characters of a path.
    (void)argc;
    (void)argv;
    std::vector<std::string> args;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return args;
    for (int i = 0; i < count; ++i) args.push_back(save::Utf8Path(wide[i]));
    LocalFree(wide);
    return args;
#else
    return std::vector<std::string>(argv, argv + argc);
#endif
}

void SetBinaryStdout() {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
}

char UserDecimalSymbol() {
#ifdef _WIN32
    char buffer[8] = {};
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer, sizeof buffer) > 1) {
        return buffer[0];
    }
    return '.';
#else
    // The C library's global locale is switched only for this look-up, so that nothing else
    // in the program formats numbers by the user's locale by accident.
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    const std::string previous = current ? current : "C";
    char symbol = '.';
    if (std::setlocale(LC_NUMERIC, "") != nullptr) {
        const char* point = std::localeconv()->decimal_point;
        // A symbol of several bytes (a UTF-8 locale's non-ASCII mark) has no single-byte form.
        if (point != nullptr && std::strlen(point) == 1) symbol = point[0];
    }
    std::setlocale(LC_NUMERIC, previous.c_str());
    return symbol;
#endif
}

std::vector<std::string> ExpandWildcards(const std::string& arg) {
#ifdef _WIN32
    const auto cut = arg.find_last_of("\\/:");
    const std::size_t nameStart = cut == std::string::npos ? 0 : cut + 1;
    if (arg.find_first_of("*?", nameStart) == std::string::npos) return {arg};
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileExW(save::WidePath(arg).c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return {arg};
    std::vector<std::string> names;
    do {
        const std::wstring_view name(found.cFileName);
        if (name == L"." || name == L"..") continue;
        names.push_back(arg.substr(0, nameStart) + save::Utf8Path(name));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    if (names.empty()) return {arg};
    std::sort(names.begin(), names.end());
    return names;
#else
    return {arg};
#endif
}

#ifdef _WIN32

namespace {

UINT g_consoleCodePage = 0;

// A standard stream's console, or null when it is a file, a pipe or nothing.
HANDLE StreamConsole(DWORD stream) {
    const HANDLE handle = GetStdHandle(stream);
    return save::IsConsole(handle) ? handle : nullptr;
}

std::string Utf8ToConsole(std::string_view utf8) {
    if (utf8.empty()) return {};
    const std::wstring text = save::WidePath(utf8);
    const int wide = static_cast<int>(text.size());
    // Characters the code page lacks become its default character ("?").
    const int narrow =
        WideCharToMultiByte(g_consoleCodePage, 0, text.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(narrow), '\0');
    WideCharToMultiByte(g_consoleCodePage, 0, text.data(), wide, out.data(), narrow, nullptr,
                        nullptr);
    return out;
}

}  // namespace

void SetTerminalText(Environment& env) {
    env.utf8Arguments = true;
    env.textLineEnd = "\r\n";
    UINT codePage = GetConsoleOutputCP();  // 0 without a console
    if (codePage == 0) codePage = GetACP();
    g_consoleCodePage = codePage;
    if (codePage == CP_UTF8) {
        env.terminal = TerminalText::Utf8;
    } else if (codePage == 1252) {
        env.terminal = TerminalText::SaveBytes;
    } else {
        env.terminal = TerminalText::CodePage;
        env.utf8ToTerminal = Utf8ToConsole;
    }
    // Paths are UTF-8 (wide on the command line): for any other code page they are converted.
    if (codePage != CP_UTF8) env.pathToTerminal = Utf8ToConsole;
    // A console shows every character, whatever its code page, when it is given characters.
    if (StreamConsole(STD_OUTPUT_HANDLE) != nullptr) env.terminal = TerminalText::Console;
    // The messages too: to a console they stay UTF-8, which WriteMessages turns into characters.
    if (StreamConsole(STD_ERROR_HANDLE) != nullptr) env.pathToTerminal = nullptr;
}

void WriteMessages(const std::string& text) {
    if (const HANDLE console = StreamConsole(STD_ERROR_HANDLE);
        console != nullptr && save::WriteConsoleUtf8(console, text)) {
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
}

void GuardStandardStreams() {}

#else

void SetTerminalText(Environment& env) {
    // As for the decimal symbol, the locale is switched only for this look-up.
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    const std::string previous = current ? current : "C";
    std::string codeset;
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        const char* name = nl_langinfo(CODESET);
        if (name != nullptr) codeset = name;
    }
    std::setlocale(LC_CTYPE, previous.c_str());
    // The C locale names plain ASCII, but the terminals of today read UTF-8; an 8-bit set such as
    // ISO-8859-1 shows the save's bytes much as the game does.
    const bool ascii = codeset.empty() || codeset == "ANSI_X3.4-1968" || codeset == "US-ASCII";
    env.terminal = ascii || codeset == "UTF-8" || codeset == "utf8" ? TerminalText::Utf8
                                                                    : TerminalText::SaveBytes;
}

void WriteMessages(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
}

void GuardStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open gives the lowest free descriptor: this one. Read-only, so writes fail with EBADF.
        const int placeholder = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (placeholder >= 0 && placeholder != fd) ::close(placeholder);
    }
}

#endif

OutputError::OutputError(int cause) : std::runtime_error(std::strerror(cause)), cause_(cause) {}

StdoutSink::StdoutSink() {
#ifdef _WIN32
    console_ = StreamConsole(STD_OUTPUT_HANDLE);
#endif
}

void StdoutSink::Write(std::string_view lines) {
#ifdef _WIN32
    if (console_ != nullptr) {
        // The lines are whole, so no character is split between two calls of Write.
        if (!save::WriteConsoleUtf8(console_, lines)) throw OutputError(EIO);
        return;
    }
#endif
    errno = 0;
    if (std::fwrite(lines.data(), 1, lines.size(), stdout) != lines.size()) {
        throw OutputError(errno != 0 ? errno : EIO);
    }
}

int StdoutSink::Close() {
    int cause = 0;
    errno = 0;
    if (std::fflush(stdout) != 0) cause = errno != 0 ? errno : EIO;
    errno = 0;
    if (std::fclose(stdout) != 0 && cause == 0) cause = errno != 0 ? errno : EIO;
    return cause;
}

}  // namespace tovix::command

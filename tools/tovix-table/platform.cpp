#include "platform.h"

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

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
#elif defined(__APPLE__)
#include <mach-o/dyld.h>
#else
#include <unistd.h>
#endif

namespace tovix::table {

namespace {

std::string WithTrailingSeparator(const std::filesystem::path& dir) {
    std::string text = dir.string();
    if (text.empty() || (text.back() != '/' && text.back() != '\\')) {
        text += static_cast<char>(std::filesystem::path::preferred_separator);
    }
    return text;
}

// The program's own path as the system knows it; empty when it cannot tell.
std::string OwnPath() {
#ifdef _WIN32
    // The ANSI form: the program's texts are single-byte text in the system code page.
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
        const DWORD n =
            GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) return std::string(buffer.data(), n);
        buffer.resize(buffer.size() * 2);
    }
#elif defined(__APPLE__)
    std::uint32_t size = 0;
    _NSGetExecutablePath(nullptr, &size);
    std::vector<char> buffer(size + 1);
    if (_NSGetExecutablePath(buffer.data(), &size) != 0) return {};
    return buffer.data();
#else
    std::error_code ec;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : path.string();
#endif
}

}  // namespace

std::string ExecutableDir(const char* argv0) {
    std::filesystem::path path = OwnPath();
    if (path.empty() && argv0 != nullptr && *argv0 != '\0') {
        std::error_code ec;
        path = std::filesystem::absolute(argv0, ec);
        if (ec) path.clear();
    }
    if (path.empty()) return WithTrailingSeparator(std::filesystem::current_path());
    return WithTrailingSeparator(path.parent_path());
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

}  // namespace tovix::table

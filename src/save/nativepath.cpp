// SPDX-License-Identifier: GPL-3.0-or-later
#include "nativepath.h"

#include "winapi.h"

namespace tovix::save {

#ifdef _WIN32

// Converts in two passes: the first call, given no buffer, only returns the number of UTF-16 units
// needed, and the second fills a string of that size.
std::wstring WidePath(std::string_view path) {
    if (path.empty()) return {};
    const int size = static_cast<int>(path.size());
    // The explicit length keeps a terminating NUL out of the count: the 6 bytes of "é.csv" give 5
    // units. A length of 0 would make the call fail, hence the early return.
    const int wide = MultiByteToWideChar(CP_UTF8, 0, path.data(), size, nullptr, 0);
    std::wstring text(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.data(), size, text.data(), wide);
    return text;
}

std::string Utf8Path(std::wstring_view path) {
    if (path.empty()) return {};
    const int size = static_cast<int>(path.size());
    // With CP_UTF8 the last two arguments must be null, or the call fails.
    const int narrow =
        WideCharToMultiByte(CP_UTF8, 0, path.data(), size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(narrow), '\0');
    WideCharToMultiByte(CP_UTF8, 0, path.data(), size, text.data(), narrow, nullptr, nullptr);
    return text;
}

// The standard library reads a narrow string by the C library's locale, not as UTF-8.
std::filesystem::path FileSystemPath(std::string_view path) {
    return std::filesystem::path(WidePath(path));
}

std::string CorePath(const std::filesystem::path& path) {
    // native() is UTF-16 here, so no locale conversion comes in between.
    return Utf8Path(path.native());
}

#else

std::filesystem::path FileSystemPath(std::string_view path) {
    // The bytes pass through unconverted, so a name that is not UTF-8 survives the round trip
    // through CorePath.
    return std::filesystem::path(std::string(path));
}

std::string CorePath(const std::filesystem::path& path) {
    return path.native();
}

#endif

}  // namespace tovix::save

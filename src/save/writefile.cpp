// SPDX-License-Identifier: GPL-3.0-or-later
#include "writefile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <system_error>

#include "error.h"
#include "winapi.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tovix::save {

namespace {

std::string PathText(const std::filesystem::path& path) {
    try {
        return path.string();
    } catch (const std::exception&) {
        const std::u8string utf8 = path.u8string();
        return std::string(utf8.begin(), utf8.end());
    }
}

[[noreturn]] void Fail(const std::filesystem::path& path, const std::string& cause) {
    ThrowCannotCreate(PathText(path), cause);
}

// A name for the temporary file beside `path` that no other writer picks: the process and a
// counter, and a clock reading for processes that reuse an id.
std::filesystem::path TemporaryBeside(const std::filesystem::path& path, unsigned attempt) {
    static std::atomic<unsigned> counter{0};
#ifdef _WIN32
    const unsigned long process = GetCurrentProcessId();
#else
    const unsigned long process = static_cast<unsigned long>(getpid());
#endif
    const auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
    // Appended piece by piece: GCC 12 warns (-Wrestrict) on "." + std::to_string(...) at -O3.
    std::string suffix(1, '.');
    for (const auto part :
         {static_cast<unsigned long long>(process), static_cast<unsigned long long>(counter++),
          static_cast<unsigned long long>(tick % 100000),
          static_cast<unsigned long long>(attempt)}) {
        suffix += std::to_string(part);
        suffix += '-';
    }
    suffix.back() = '.';
    suffix += "tmp";
    std::filesystem::path temp = path;
    temp += suffix;
    return temp;
}

#ifdef _WIN32

std::string SystemMessage(DWORD code) {
    char* text = nullptr;
    const DWORD size = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message =
        size > 0 && text ? std::string(text, size) : "error " + std::to_string(code);
    if (text) LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.')) {
        message.pop_back();
    }
    return message;
}

// The temporary file: created new (never an existing file or link), written and flushed.
DWORD WriteTemporary(const std::filesystem::path& temp, std::string_view bytes) {
    HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return GetLastError();
    DWORD error = 0;
    while (!bytes.empty() && error == 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(h, bytes.data(), chunk, &written, nullptr)) error = GetLastError();
        bytes.remove_prefix(written);
    }
    if (error == 0 && !FlushFileBuffers(h)) error = GetLastError();
    if (!CloseHandle(h) && error == 0) error = GetLastError();
    return error;
}

bool Exists(DWORD error) {
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

void Remove(const std::filesystem::path& temp) {
    DeleteFileW(temp.c_str());
}

DWORD Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? 0
               : GetLastError();
}

#else

using DWORD = int;  // errno values

std::string SystemMessage(int code) {
    return std::strerror(code);
}

DWORD WriteTemporary(const std::filesystem::path& temp, std::string_view bytes) {
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    int error = 0;
    while (!bytes.empty() && error == 0) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno != EINTR) error = errno;
            continue;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

bool Exists(int error) {
    return error == EEXIST;
}

void Remove(const std::filesystem::path& temp) {
    ::unlink(temp.c_str());
}

int Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

#endif

}  // namespace

void WriteFileReplacing(const std::filesystem::path& path, std::string_view bytes) {
    constexpr unsigned kAttempts = 100;
    for (unsigned attempt = 0; attempt < kAttempts; ++attempt) {
        const std::filesystem::path temp = TemporaryBeside(path, attempt);
        const DWORD written = WriteTemporary(temp, bytes);
        if (Exists(written)) continue;  // another file took the name: try the next
        if (written != 0) {
            Remove(temp);
            Fail(path, SystemMessage(written));
        }
        if (const DWORD renamed = Rename(temp, path); renamed != 0) {
            Remove(temp);
            Fail(path, SystemMessage(renamed));
        }
        return;
    }
    Fail(path, "no free name for a temporary file");
}

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code error;
    const bool same = std::filesystem::equivalent(a, b, error);
    if (!error) return same;
    const auto normal = [](const std::filesystem::path& p) {
        std::error_code ignored;
        const std::filesystem::path absolute = std::filesystem::absolute(p, ignored);
        return (absolute.empty() ? p : absolute).lexically_normal();
    };
    return normal(a) == normal(b);
}

}  // namespace tovix::save

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

#include "support/files.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tovix::testing {

// A fresh directory below the system's temporary directory, removed with everything in it.
// Sets the last write of the file at `path` (as the core takes it) to `time`, to the system's
// own precision: the standard library of MinGW keeps whole seconds only, and a file stamped in
// whole seconds is taken to have been written up to two seconds later than it says.
inline void SetLastWrite(const std::string& path, std::chrono::system_clock::time_point time) {
#ifdef _WIN32
    const std::u8string utf8(path.begin(), path.end());
    const HANDLE file = CreateFileW(std::filesystem::path(utf8).c_str(), FILE_WRITE_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    constexpr long long kStepsFrom1601To1970 = 116444736000000000;
    const long long steps =
        std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count() /
            100 +
        kStepsFrom1601To1970;
    FILETIME written;
    written.dwLowDateTime = static_cast<DWORD>(steps & 0xFFFFFFFF);
    written.dwHighDateTime = static_cast<DWORD>(static_cast<unsigned long long>(steps) >> 32);
    SetFileTime(file, nullptr, nullptr, &written);
    CloseHandle(file);
#else
    const std::u8string utf8(path.begin(), path.end());
    std::filesystem::last_write_time(std::filesystem::path(utf8),
                                     std::chrono::file_clock::from_sys(time));
#endif
}

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        for (;;) {
            path_ = std::filesystem::temp_directory_path() /
                    ("tovix-test-" + std::to_string(rd()) + std::to_string(rd()));
            if (std::filesystem::create_directory(path_)) break;
        }
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }

    // Writes `bytes` exactly as given to `name` below the directory; returns its full path. Both
    // paths are as the core takes them: UTF-8 on Windows, the file system's bytes elsewhere.
    // The file's last write is set an hour back, so that it reads as a save the game finished
    // long ago (a read of a file written within the last two seconds waits for a second read);
    // a test of a file just written sets the time it needs.
    std::string Write(const std::string& name, std::string_view bytes) const {
        const std::filesystem::path file = path_ / Native(name);
        std::filesystem::create_directories(file.parent_path());
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        std::error_code ec;
        std::filesystem::last_write_time(
            file, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1), ec);
        const std::u8string full = file.u8string();
        return std::string(full.begin(), full.end());
    }

    // The bytes of `name` below the directory; empty when it cannot be read.
    std::string Read(const std::string& name) const { return ReadBytes(path_ / Native(name)); }

private:
    // On Windows the standard library reads a narrow name by the C library's locale, and UTF-8
    // only from char8_t; elsewhere both are the bytes as they are.
    static std::filesystem::path Native(const std::string& name) {
        return std::filesystem::path(std::u8string(name.begin(), name.end()));
    }

    std::filesystem::path path_;
};

}  // namespace tovix::testing

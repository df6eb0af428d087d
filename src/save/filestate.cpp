// SPDX-License-Identifier: GPL-3.0-or-later
#include "filestate.h"

#include <algorithm>
#include <thread>

#include "nativepath.h"
#include "winapi.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace tovix::save {

#ifdef _WIN32

namespace {

// A FILETIME counts steps of 100 ns since 1601.
std::int64_t Nanoseconds(const FILETIME& t) {
    constexpr std::int64_t kStepsFrom1601To1970 = 116444736000000000;
    const auto steps = static_cast<std::int64_t>(
        static_cast<std::uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime);
    return (steps - kStepsFrom1601To1970) * 100;
}

FileState StateOf(DWORD sizeHigh, DWORD sizeLow, const FILETIME& written) {
    FileState state;
    state.size = static_cast<std::uint64_t>(sizeHigh) << 32 | sizeLow;
    state.written = Nanoseconds(written);
    state.changed = state.written;
    return state;
}

}  // namespace

// The size and the last-write time. An open handle would give the file's identity as well, but
// opening it can get in the way of the game writing it, and while Tovix reads a file no other
// program can write it.
std::optional<FileState> LookAtFile(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &data))
        return std::nullopt;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return std::nullopt;
    return StateOf(data.nFileSizeHigh, data.nFileSizeLow, data.ftLastWriteTime);
}

std::optional<FileState> LookAtOpenFile(void* handle) {
    BY_HANDLE_FILE_INFORMATION data;
    if (!GetFileInformationByHandle(static_cast<HANDLE>(handle), &data)) return std::nullopt;
    return StateOf(data.nFileSizeHigh, data.nFileSizeLow, data.ftLastWriteTime);
}

#else

namespace {

FileState StateOf(const struct stat& st) {
#ifdef __APPLE__
    const struct timespec& written = st.st_mtimespec;
    const struct timespec& changed = st.st_ctimespec;
#else
    const struct timespec& written = st.st_mtim;
    const struct timespec& changed = st.st_ctim;
#endif
    const auto nanoseconds = [](const struct timespec& t) {
        return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    };
    FileState state;
    state.device = static_cast<std::uint64_t>(st.st_dev);
    state.file = static_cast<std::uint64_t>(st.st_ino);
    state.size = static_cast<std::uint64_t>(st.st_size);
    state.written = nanoseconds(written);
    state.changed = nanoseconds(changed);
    return state;
}

}  // namespace

std::optional<FileState> LookAtFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
    return StateOf(st);
}

std::optional<FileState> LookAtOpenFile(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return StateOf(st);
}

#endif

namespace {

class SystemWatch final : public FileWatch {
public:
    std::chrono::system_clock::time_point Now() override {
        return std::chrono::system_clock::now();
    }
    void Sleep(std::chrono::milliseconds length) override { std::this_thread::sleep_for(length); }
    std::optional<FileState> Look(const std::string& path) override { return LookAtFile(path); }
};

}  // namespace

FileWatch& SystemFileWatch() {
    static SystemWatch watch;
    return watch;
}

std::chrono::system_clock::time_point LastChange(const FileState& state) {
    std::int64_t last = state.written;
    // Kept in whole seconds, or FAT's steps of two: the change may have been up to two seconds
    // later than it says.
    if (last % 1'000'000'000 == 0) last += 2'000'000'000;
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::nanoseconds(last)));
}

bool SettledBefore(const FileState& state, std::chrono::system_clock::time_point began) {
    return began - LastChange(state) >= kSettledAfter;
}

}  // namespace tovix::save

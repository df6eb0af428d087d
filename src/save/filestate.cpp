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

}  // namespace

// The file is opened for its attributes only, sharing everything, for as long as the look
// takes: such a handle stands in the way of no other program's open, write, delete or rename.
std::optional<FileState> LookAtFile(const std::string& path) {
    HANDLE handle = CreateFileW(WidePath(path).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<FileState> state = LookAtOpenFile(handle);
    CloseHandle(handle);
    return state;
}

// The identity is the volume's serial number and the file's index on it; the change time is
// NTFS's, the last change of the contents or the entry.
std::optional<FileState> LookAtOpenFile(void* handle) {
    BY_HANDLE_FILE_INFORMATION data;
    FILE_BASIC_INFO times;
    if (!GetFileInformationByHandle(static_cast<HANDLE>(handle), &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        !GetFileInformationByHandleEx(static_cast<HANDLE>(handle), FileBasicInfo, &times,
                                      sizeof times)) {
        return std::nullopt;
    }
    FileState state;
    state.device = data.dwVolumeSerialNumber;
    state.file = static_cast<std::uint64_t>(data.nFileIndexHigh) << 32 | data.nFileIndexLow;
    state.size = static_cast<std::uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    state.written = Nanoseconds(data.ftLastWriteTime);
    FILETIME changed;
    changed.dwLowDateTime = static_cast<DWORD>(times.ChangeTime.QuadPart & 0xFFFFFFFF);
    changed.dwHighDateTime =
        static_cast<DWORD>(static_cast<std::uint64_t>(times.ChangeTime.QuadPart) >> 32);
    // A file system that keeps no change time gives 0: the last write stands for it.
    state.changed = times.ChangeTime.QuadPart == 0 ? state.written : Nanoseconds(changed);
    return state;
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

bool StampedAfter(const FileState& state, std::chrono::system_clock::time_point time) {
    return std::chrono::nanoseconds(state.written) >
           std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch());
}

bool SettledBefore(const FileState& state, std::chrono::system_clock::time_point began) {
    return began - LastChange(state) >= kSettledAfter;
}

}  // namespace tovix::save

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace tovix::save {

// What tells one version of a file from another: where the file is (its identity, where the
// platform gives one), its size, and its last write and last change as finely as the file system
// keeps them, in nanoseconds since 1970 (UTC). Two looks that give the same state saw, as far as
// anyone can tell, the same bytes.
struct FileState {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    std::uint64_t size = 0;
    std::int64_t written = 0;  // the last write of the contents
    std::int64_t changed = 0;  // the last change of the contents or the entry, where kept

    bool operator==(const FileState&) const = default;
};

// The state of the file that `path` names now; nothing when it names no file or a directory.
std::optional<FileState> LookAtFile(const std::string& path);

// The state of an open file, as LookAtFile tells it; nothing when it cannot be looked at or (on
// POSIX) is no regular file.
#ifdef _WIN32
std::optional<FileState> LookAtOpenFile(void* handle);  // a HANDLE
#else
std::optional<FileState> LookAtOpenFile(int fd);
#endif

// What a load watches a file with while the game may still be writing it: the time, pauses and
// the file's state. Tests put a writer of their own behind it.
class FileWatch {
public:
    virtual ~FileWatch() = default;
    virtual std::chrono::system_clock::time_point Now() = 0;
    // Returns after `length`.
    virtual void Sleep(std::chrono::milliseconds length) = 0;
    virtual std::optional<FileState> Look(const std::string& path) = 0;
};

// The system's clock and files.
FileWatch& SystemFileWatch();

// A writer that pauses between its writes leaves a file that looks finished in between. A read
// stands only when the file has been left alone this long: its last write is that old when the
// read ends, or it stays as read until it is.
inline constexpr std::chrono::milliseconds kQuietFor{150};

// Whether the file at `path`, read in state `read`, has been left alone for kQuietFor by the
// clock of `watch`: at once when its last write (or change) is that old; otherwise after waiting
// until it is, when the file is then still in `read`. A quiet file costs no wait.
// - A last write in the future (a clock set wrong, a file from another machine) waits the whole
//   kQuietFor.
// - A time without a fraction of a second may come from a file system that keeps whole seconds
//   or FAT's steps of two: the write may then have been up to two seconds later than it says, and
//   the wait allows for that.
bool LeftAlone(const std::string& path, const FileState& read, FileWatch& watch);

}  // namespace tovix::save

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

// A read of a file that its writer may still be writing can meet a write in progress without
// any sign in the file's state: Linux stamps a file's times when a write call starts, not when it
// ends, so one slow call that writes a save over in place leaves identity, size and times as they
// were at its start while the bytes change under the reader. So a read stands on its own only
// when the file's last change lies at least kSettledAfter before the read began; a file changed
// more recently must be read a second time, at least kQuietFor after the first read ended, and
// give the same text (see ReadFileOnce).
//
// What no reader can tell: a writer frozen inside one write call, from before the first read
// until after the second (kQuietFor and more), or for longer than kSettledAfter, leaves a file
// whose bytes and state stay the same meanwhile, a mix of two versions that looks finished.
inline constexpr std::chrono::seconds kSettledAfter{2};
inline constexpr std::chrono::milliseconds kQuietFor{150};

// Whether the last change of a file in state `state` lies at least kSettledAfter before `began`.
// Its last write counts, which every write call stamps when it begins: the last change of its
// entry also moves when it is renamed, linked or given another time, none of which is a write in
// progress (a file renamed over the save was written whole before).
// - A last change after `began` (a clock set wrong, a file from another machine) is not settled.
// - A time without a fraction of a second may come from a file system that keeps whole seconds
//   or FAT's steps of two: the change may then have been up to two seconds later than it says,
//   and counts so.
bool SettledBefore(const FileState& state, std::chrono::system_clock::time_point began);

// Whether the last write of `state`, as the file system stamped it, lies after `time` (a clock set
// wrong).
bool StampedAfter(const FileState& state, std::chrono::system_clock::time_point time);

// The last write of `state`, as SettledBefore takes it.
std::chrono::system_clock::time_point LastChange(const FileState& state);

}  // namespace tovix::save

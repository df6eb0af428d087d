// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tovix::save {

// The file age of a path: its last-write time in local time (with the time-zone offset in force
// now) packed as a DOS date and time, read as a signed 32-bit number. -1 when the path names
// nothing or a directory, or when the local time lies outside the years 1980 to 2107.
// A path "exists as a file" exactly when its age is not -1.
std::int32_t FileAge(const std::string& path);

// What tells one version of a file from another: where the file is (its identity, where the
// platform gives one), its size and its last-write and change times, as finely as the file system
// keeps them. Two looks that give the same state saw, as far as anyone can tell, the same bytes.
struct FileState {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    std::uint64_t size = 0;
    std::int64_t written = 0;  // last write, in the platform's finest unit
    std::int64_t changed = 0;  // last change of contents or entry, where the platform has one

    bool operator==(const FileState&) const = default;
};

// The state of the file that `path` names now; nothing when it names no file or a directory.
std::optional<FileState> LookAtFile(const std::string& path);

#ifndef _WIN32
// The state of the open file `fd`; nothing when it cannot be looked at.
std::optional<FileState> LookAtOpenFile(int fd);
#endif

// Packs a broken-down local time as a DOS date and time; -1 outside the years 1980 to 2107.
std::int32_t PackDosDateTime(int year, int month, int day, int hour, int minute, int second);

}  // namespace tovix::save

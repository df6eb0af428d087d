// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace tovix::save {

// The file age of a path: its last-write time in local time (with the time-zone offset in force
// now) packed as a DOS date and time, read as a signed 32-bit number. -1 when the path names
// nothing or a directory, or when the local time lies outside the years 1980 to 2107. Whether a
// file is there is not told by its age (a file of 1970 or 2200 is there all the same) but by
// LookAtFile (filestate.h).
std::int32_t FileAge(const std::string& path);

// Packs a broken-down local time as a DOS date and time; -1 outside the years 1980 to 2107.
std::int32_t PackDosDateTime(int year, int month, int day, int hour, int minute, int second);

// A moment given in nanoseconds since 1970 (UTC) as local time, with the time-zone offset in
// force at that moment: "YYYY-MM-DD HH:MM:SS". Empty when the system cannot tell it.
std::string LocalTimeText(std::int64_t nanosecondsSince1970);

}  // namespace tovix::save

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

// Texts for people on a Windows console. A console takes characters (UTF-16) whatever its code
// page, while the bytes written to it are read in that code page, which may lack letters of the
// text (the Cyrillic folder of a path on a Western system). Nothing of this exists elsewhere.
namespace tovix::save {

#ifdef _WIN32
// Whether `handle` (a HANDLE) is a console's screen buffer.
bool IsConsole(void* handle);

// Writes `utf8` to the console `handle` as characters (a sequence that is not UTF-8 as U+FFFD).
// Returns false when a write failed.
bool WriteConsoleUtf8(void* handle, std::string_view utf8);
#endif

}  // namespace tovix::save

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Paths in the core are std::string. On Windows they are UTF-8, so that every name the file
// system holds can be written (the ANSI code page cannot hold a Cyrillic folder on a Western
// system), and they reach the system as UTF-16 through its wide functions. Elsewhere they are the
// file system's own bytes, which need not be UTF-8.
namespace tovix::save {

// `path` as the standard library's path type.
std::filesystem::path FileSystemPath(std::string_view path);
// The inverse: a path as the core keeps it.
std::string CorePath(const std::filesystem::path& path);

#ifdef _WIN32
// UTF-8 to UTF-16 and back, for the system's wide functions. A sequence that is not UTF-8 (or
// not UTF-16) becomes U+FFFD, which names no file the path could have meant.
std::wstring WidePath(std::string_view path);
std::string Utf8Path(std::wstring_view path);
#endif

}  // namespace tovix::save

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string_view>

namespace tovix::save {

// Writes `bytes` as the whole content of the file `path`, replacing a file of that name: first
// into a new temporary file beside it, which is then renamed over `path`. A failure raises
// "Cannot create file %s: <cause>" and leaves neither a half-written `path` nor the temporary
// file; a file that stood at `path` before is then as it was.
void WriteFileReplacing(const std::filesystem::path& path, std::string_view bytes);

// Whether `a` and `b` name the same file: for two existing paths, whether they are one file
// (links and other spellings included); otherwise whether their absolute, normalised forms are
// equal.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace tovix::save

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string_view>

namespace tovix::save {

// What became of a file that a write replaced.
struct Replaced {
    // Its owner or group could not be kept (only the superuser may give a file away): the file
    // now belongs to the writing user. Never on Windows.
    bool ownerChanged = false;
};

// Writes `bytes` as the whole content of the file `path`, replacing a file of that name: first
// into a new temporary file beside it, which is then renamed over it. When `path` is a link (or a
// chain of them), the file at its end is written that way and the links stay; a dangling link's
// file is created. A file replaced keeps its permission bits and, where this user may set them,
// its owner and group; on Windows its attributes and access rights. Another name of the same
// file (a hard link) keeps the old content. A failure raises "Cannot create file %s: <cause>"
// and leaves neither a half-written file nor the temporary one; a file that stood there before
// is then as it was.
Replaced WriteFileReplacing(const std::filesystem::path& path, std::string_view bytes);

// Whether `a` and `b` name the same file: for two existing paths, whether they are one file
// (links and other spellings included); otherwise whether their absolute, normalised forms are
// equal.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace tovix::save

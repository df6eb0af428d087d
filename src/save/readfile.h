// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "bigbuffer.h"

namespace tovix::save {

// Reads the file at `path` into `out` (replacing its contents) up to its first NUL byte, which
// ends the text (nothing after it is read), opened for reading only and, where the platform
// allows it, with other writers shut out. Where it does not, a file that changes while it is
// read is read again, so that `out` never mixes two versions; one that keeps changing raises
// "Cannot open file %s", as does a path that cannot be opened or is not a regular file. `out`
// then holds unspecified bytes.
void ReadWholeFile(const std::string& path, std::string& out);

// The same into big memory, read straight into `out` (see ByteBuffer). Where growing `out` would
// copy it (bigmemory::GrowsWithoutCopy), it is given an eighth of the file's size to spare.
void ReadWholeFile(const std::string& path, ByteBuffer& out);

}  // namespace tovix::save

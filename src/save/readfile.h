// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "bigbuffer.h"
#include "filestate.h"

namespace tovix::save {

// A file that changed while it was read, or had not been left alone long enough (LeftAlone), is
// read again after a pause, for this long at the most: then it is still being written, and the
// read gives up with "Cannot open file %s".
inline constexpr std::chrono::milliseconds kRetryPause{50};
inline constexpr std::chrono::milliseconds kReadForAtMost{1000};

// Whether another read, with its pause before and its wait for the file to be left alone, can
// end by `giveUpAt` on the clock of `watch`.
bool TimeForAnotherRead(FileWatch& watch, std::chrono::system_clock::time_point giveUpAt);

// Files are read in chunks of this size into a small buffer, from which the text is filled.
// Reading straight into the text's fresh memory would need it zero-filled first (a resize) or
// leave every page to be faulted in by the system's copy; a buffer that stays in the cache
// touches each page of the text once, by the copy that fills it. Measured on a 200 MB save, this
// halves the time of the read.
inline constexpr std::size_t kReadChunk = std::size_t{64} << 10;
// Where the text's pages come one per 2 MiB (huge pages, ReadsStraight), a fault costs little, and
// the file is read straight into the text in chunks of this size.
inline constexpr std::size_t kDirectChunk = std::size_t{256} << 10;

// The memory to reserve for the text of a file of `size` bytes: where growing the text later
// would copy it, an eighth to spare, so that LF line ends can become CR LF in place
// (NormaliseLines).
std::size_t RoomForText(std::size_t size);
// Whether a file of `size` bytes is read straight into the text's memory (huge pages).
bool ReadsStraight(std::size_t size);

// Reads the file at `path` into `out` (replacing its contents) up to its first NUL byte, which
// ends the text (nothing after it is read), opened for reading only and, where the platform
// allows it, with other writers shut out. A file that changes while it is read, or had not been
// left alone for kQuietFor (LeftAlone), is read again, so that `out` never mixes two versions or
// holds a file half written; one that keeps changing raises "Cannot open file %s", as does a
// path that cannot be opened or is not a regular file; a read that fails once the file is open
// raises "Cannot read file %s". `out` then holds unspecified bytes.
void ReadWholeFile(const std::string& path, std::string& out);

// The same into big memory, read straight into `out` (see ByteBuffer). Where growing `out` would
// copy it (bigmemory::GrowsWithoutCopy), it is given an eighth of the file's size to spare.
void ReadWholeFile(const std::string& path, ByteBuffer& out);

// Reads the file once into `out`, as ReadWholeFile does, but without reading it again: true when
// what was read is one version of the file that `watch` finds left alone (LeftAlone), whose
// state (as it was opened) goes to `state`; false otherwise.
bool ReadFileOnce(const std::string& path, ByteBuffer& out, FileState& state, FileWatch& watch);

}  // namespace tovix::save

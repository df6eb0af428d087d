// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bigbuffer.h"
#include "filestate.h"
#include "savetext.h"

namespace tovix::save {

// A file that changed while it was read, or whose text a second read has not yet confirmed (see
// kSettledAfter), is read again, after a pause of kRetryPause after a change and of kQuietFor
// before a second read; for kReadForAtMost at the most: then it is still being written, and the
// read gives up with "Cannot open file %s".
inline constexpr std::chrono::milliseconds kRetryPause{50};
inline constexpr std::chrono::milliseconds kReadForAtMost{1000};

// Whether a read after a pause of `pause` can still begin by `giveUpAt` on the clock of `watch`.
bool TimeForAnotherRead(FileWatch& watch, std::chrono::system_clock::time_point giveUpAt,
                        std::chrono::milliseconds pause);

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
// ends the text (the rest is looked at only for bytes other than NUL, and not kept), opened for
// reading only and, where the platform allows it, with other writers shut out. The read stands
// when the file stayed one version while it was read and its last change lay kSettledAfter
// before the read began; otherwise once a second read, kQuietFor after the first, finds the same
// text in the same state (ConfirmRead). So `out` never mixes two versions or holds a file half
// written, but for what no reader can tell (see kSettledAfter). A file that keeps changing raises
// "Cannot open file %s", as does a path that cannot be opened or is not a regular file; a read
// that fails once the file is open raises "Cannot read file %s". `out` then holds unspecified
// bytes.
void ReadWholeFile(const std::string& path, std::string& out);

// What one read of a file found.
struct OneRead {
    // The bytes read are one version of the file, the one its path still names.
    bool whole = false;
    // Its last change lay kSettledAfter or more before the read began (SettledBefore): the read
    // stands on its own.
    bool settled = false;
    FileState state;  // as it was opened
    TextEnd end;      // where its text ended; insideBlock is not looked at here
};

// Reads the file once into `out`, as ReadWholeFile does, but without reading it again.
OneRead ReadFileOnce(const std::string& path, ByteBuffer& out, FileWatch& watch);

// What a second read compares: the file's state, the length of its text and the text's hash.
struct TextPrint {
    FileState state;
    std::uint64_t size = 0;
    std::uint64_t hash = 0;

    bool operator==(const TextPrint&) const = default;
};

// The print of the text `text` read from a file in state `state`.
TextPrint PrintOf(const FileState& state, std::string_view text);

// Whether a read that found a file in a state and a text that its print tells stands.
enum class Confirmed {
    Stands,   // the file stayed as read
    Changed,  // it changed, or is gone: a new read is wanted
};

// Reads the file at `path` again, kQuietFor after each read, keeping nothing but the print of its
// text, until a read finds what the first read found (`print`), or finds it changed. With
// `onceSame`, a first read that is settled stands at once, and the first read that finds the same
// text confirms it; without (a text that is no save or ends inside a block, which a writer may
// still be filling, or emptying while the file's times are still the old ones), it stands only
// once a second read has found the same text and a read is settled, or at `giveUpAt` when the
// first read was settled, or the file's last change lies in the future (a clock set wrong) and it
// has stayed the same. Otherwise raises
// "Cannot open file %s" once no read can begin by `giveUpAt`. `end` receives the last read's end
// (its insideBlock kept).
Confirmed ConfirmRead(const std::string& path, const TextPrint& print, bool settled, bool onceSame,
                      std::chrono::system_clock::time_point giveUpAt, FileWatch& watch,
                      TextEnd& end);

}  // namespace tovix::save

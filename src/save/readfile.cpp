// SPDX-License-Identifier: GPL-3.0-or-later
#include "readfile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "bigbuffer.h"
#include "error.h"
#include "filestate.h"
#include "readhandle.h"
#include "texthash.h"

namespace tovix::save {

std::size_t RoomForText(std::size_t size) {
    return bigmemory::GrowsWithoutCopy() ? size : size + size / 8;
}

bool ReadsStraight(std::size_t size) {
    return bigmemory::AsksForHugePages() && size >= bigmemory::kHugePageMinimum;
}

namespace {

// The bytes are read in chunks of kReadChunk into a small buffer and appended to the text.

// After the text's first NUL, which ended it at `nulAt`: looks at the `rest` bytes of the chunk
// that held it and reads on with `readChunk` into `chunk`, keeping nothing, until a byte other
// than NUL comes (the text left bytes out) or the file ends. A file padded with NULs costs a read
// of its padding, but no memory.
template <typename ReadChunk>
void LookPastNul(std::uint64_t nulAt, const char* rest, std::size_t restSize, char* chunk,
                 ReadChunk& readChunk, TextEnd& end) {
    end.nulAt = nulAt;
    end.bytesAfterNul = !AllNul(rest, restSize);
    while (!end.bytesAfterNul) {
        const std::size_t got = readChunk(chunk, kReadChunk);
        if (got == 0) break;
        end.bytesAfterNul = !AllNul(chunk, got);
    }
}

// Reads with `readChunk(buffer, capacity)` (0 at the end of the file) up to the first NUL byte or
// the end and puts what it gave into `out`. The text ends at the first NUL: the rest is only
// looked at (LookPastNul). Unless the first chunk already ends the text, `expected` (the file's
// size) is reserved up front, so that a file that keeps its size is read without moving the text;
// where that much cannot be had the text grows as it is read, and room left far beyond the text
// (a file padded with NULs) is given back.
template <typename ReadChunk>
void AppendChunks(std::size_t expected, std::string& out, TextEnd& end, ReadChunk readChunk) {
    out.clear();
    end = {};
    const std::unique_ptr<char[]> chunk(new char[kReadChunk]);
    for (bool first = true;; first = false) {
        const std::size_t got = readChunk(chunk.get(), kReadChunk);
        if (got == 0) break;
        const void* nul = std::memchr(chunk.get(), '\0', got);
        if (first && nul == nullptr && expected > got) {
            try {
                out.reserve(expected);
            } catch (const std::bad_alloc&) {
                out.shrink_to_fit();
            }
        }
        if (nul == nullptr) {
            out.append(chunk.get(), got);
            continue;
        }
        const auto kept = static_cast<std::size_t>(static_cast<const char*>(nul) - chunk.get());
        out.append(chunk.get(), kept);
        if (out.capacity() - out.size() > kReadChunk && out.capacity() / 2 > out.size()) {
            out.shrink_to_fit();
        }
        LookPastNul(out.size(), chunk.get() + kept + 1, got - kept - 1, chunk.get(), readChunk,
                    end);
        break;
    }
}

// The same into big memory: straight into the text where its pages are huge ones (ReadsStraight),
// each chunk looked at for a NUL while it is still in the cache; else from the small buffer.
template <typename ReadChunk>
void AppendChunks(std::size_t expected, ByteBuffer& out, TextEnd& end, ReadChunk readChunk) {
    out.Clear();
    end = {};
    const bool direct = ReadsStraight(expected);
    const std::unique_ptr<char[]> chunk(new char[kReadChunk]);
    for (bool first = true;; first = false) {
        const std::size_t room = out.Capacity() - out.Size();
        char* const into = direct && room > 0 ? out.Data() + out.Size() : chunk.get();
        const std::size_t got =
            readChunk(into, into == chunk.get() ? kReadChunk : std::min(room, kDirectChunk));
        if (got == 0) break;
        const void* nul = std::memchr(into, '\0', got);
        const std::size_t kept =
            nul == nullptr ? got : static_cast<std::size_t>(static_cast<const char*>(nul) - into);
        if (into != chunk.get()) out.Resize(out.Size() + kept);
        if (first && nul == nullptr && RoomForText(expected) > out.Capacity()) {
            try {
                out.Reserve(RoomForText(expected));
            } catch (const std::bad_alloc&) {
                // Read on with what there is; the text grows as it is read.
            }
        }
        if (into == chunk.get()) out.Append(std::string_view(into, kept));
        if (nul != nullptr) {
            // The rest of the chunk first: where it was read into the text's own memory, that
            // memory goes back to the system with the room beyond the text.
            LookPastNul(out.Size(), into + kept + 1, got - kept - 1, chunk.get(), readChunk, end);
            out.TrimExcess();
            break;
        }
    }
}

// Reads the file once.
template <typename Out>
OneRead ReadOnce(const std::string& path, Out& out, FileWatch& watch) {
    OneRead read;
    const auto began = watch.Now();
    ReadHandle file(path);
    AppendChunks(file.Size(), out, read.end,
                 [&](char* chunk, std::size_t capacity) { return file.Read(chunk, capacity); });
    read.whole = file.Unchanged();
    read.state = file.State();
    read.settled = SettledBefore(read.state, began);
    return read;
}

void ReadInto(const std::string& path, std::string& out) {
    FileWatch& watch = SystemFileWatch();
    const auto giveUpAt = watch.Now() + kReadForAtMost;
    for (;;) {
        const OneRead read = ReadOnce(path, out, watch);
        if (read.whole) {
            TextEnd end = read.end;
            const TextPrint print = read.settled ? TextPrint{} : PrintOf(read.state, out);
            if (ConfirmRead(path, print, read.settled, true, giveUpAt, watch, end) ==
                Confirmed::Stands) {
                return;
            }
        }
        // Still being written: the game will be done soon, and the next refresh reads it whole.
        if (!TimeForAnotherRead(watch, giveUpAt, kRetryPause)) ThrowCannotOpen(path);
        watch.Sleep(kRetryPause);
    }
}

// Reads the file once more, keeping only the print of its text.
OneRead RereadOnce(const std::string& path, FileWatch& watch, TextPrint& print) {
    OneRead read;
    const auto began = watch.Now();
    ReadHandle file(path);
    const auto readChunk = [&](char* chunk, std::size_t capacity) {
        return file.Read(chunk, capacity);
    };
    const std::unique_ptr<char[]> chunk(new char[kReadChunk]);
    TextHash hash;
    std::uint64_t size = 0;
    for (;;) {
        const std::size_t got = readChunk(chunk.get(), kReadChunk);
        if (got == 0) break;
        const void* nul = std::memchr(chunk.get(), '\0', got);
        const std::size_t kept =
            nul == nullptr ? got
                           : static_cast<std::size_t>(static_cast<const char*>(nul) - chunk.get());
        hash.Feed(std::string_view(chunk.get(), kept));
        size += kept;
        if (nul != nullptr) {
            LookPastNul(size, chunk.get() + kept + 1, got - kept - 1, chunk.get(), readChunk,
                        read.end);
            break;
        }
    }
    read.whole = file.Unchanged();
    read.state = file.State();
    read.settled = SettledBefore(read.state, began);
    print = {read.state, size, hash.Value()};
    return read;
}

}  // namespace

bool TimeForAnotherRead(FileWatch& watch, std::chrono::system_clock::time_point giveUpAt,
                        std::chrono::milliseconds pause) {
    return watch.Now() + pause <= giveUpAt;
}

TextPrint PrintOf(const FileState& state, std::string_view text) {
    return {state, text.size(), TextHash::Of(text)};
}

Confirmed ConfirmRead(const std::string& path, const TextPrint& print, bool settled, bool onceSame,
                      std::chrono::system_clock::time_point giveUpAt, FileWatch& watch,
                      TextEnd& end) {
    if (settled && onceSame) return Confirmed::Stands;
    // A settled text that is no save is looked at once more: a file that the game is emptying can
    // show no bytes while its times are still those of the old save.
    const bool settledFirst = settled;
    bool seenSame = false;
    do {
        if (!TimeForAnotherRead(watch, giveUpAt, kQuietFor)) {
            // A time in the future tells nothing of when the file was written: what stayed the
            // same all along is what it is. The file's own stamp, not LastChange: a file stamped
            // in whole seconds (FAT) just now is no file of the future.
            if (settledFirst || (seenSame && StampedAfter(print.state, watch.Now()))) {
                return Confirmed::Stands;
            }
            ThrowCannotOpen(path);
        }
        watch.Sleep(kQuietFor);
        if (!watch.Look(path)) return Confirmed::Changed;  // gone, or a folder now
        TextPrint again;
        const OneRead read = RereadOnce(path, watch, again);
        if (!read.whole || again != print) return Confirmed::Changed;
        end.nulAt = read.end.nulAt;
        end.bytesAfterNul = read.end.bytesAfterNul;
        seenSame = true;
        if (onceSame) return Confirmed::Stands;
        settled = read.settled;
    } while (!settled);
    return Confirmed::Stands;
}

void ReadWholeFile(const std::string& path, std::string& out) {
    ReadInto(path, out);
}

OneRead ReadFileOnce(const std::string& path, ByteBuffer& out, FileWatch& watch) {
    return ReadOnce(path, out, watch);
}

}  // namespace tovix::save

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

namespace tovix::save {

std::size_t RoomForText(std::size_t size) {
    return bigmemory::GrowsWithoutCopy() ? size : size + size / 8;
}

bool ReadsStraight(std::size_t size) {
    return bigmemory::AsksForHugePages() && size >= bigmemory::kHugePageMinimum;
}

namespace {

// The bytes are read in chunks of kReadChunk into a small buffer and appended to the text.

// Reads with `readChunk(buffer, capacity)` (0 at the end of the file) up to the first NUL byte or
// the end and puts what it gave into `out`. The text ends at the first NUL, so nothing after it is
// read: a file padded with NULs costs no more than its text. Unless the first chunk already ends
// the text, `expected` (the file's size) is reserved up front, so that a file that keeps its size
// is read without moving the text; where that much cannot be had the text grows as it is read,
// and room left far beyond the text (a file padded with NULs) is given back.
template <typename ReadChunk>
void AppendChunks(std::size_t expected, std::string& out, ReadChunk readChunk) {
    out.clear();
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
        out.append(chunk.get(),
                   static_cast<std::size_t>(static_cast<const char*>(nul) - chunk.get()));
        if (out.capacity() - out.size() > kReadChunk && out.capacity() / 2 > out.size()) {
            out.shrink_to_fit();
        }
        break;
    }
}

// The same into big memory: straight into the text where its pages are huge ones (ReadsStraight),
// each chunk looked at for a NUL while it is still in the cache; else from the small buffer.
template <typename ReadChunk>
void AppendChunks(std::size_t expected, ByteBuffer& out, ReadChunk readChunk) {
    out.Clear();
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
            out.TrimExcess();
            break;
        }
    }
}

// Reads the file once; false when it changed meanwhile, the path names another file now, or it
// had not been left alone long enough.
template <typename Out>
bool ReadOnce(const std::string& path, Out& out, FileWatch& watch, FileState* state = nullptr) {
    FileState read;
    {
        ReadHandle file(path);
        AppendChunks(file.Size(), out,
                     [&](char* chunk, std::size_t capacity) { return file.Read(chunk, capacity); });
        if (!file.Unchanged()) return false;
        read = file.State();
    }
    if (state) *state = read;
    return LeftAlone(path, read, watch);
}

template <typename Out>
void ReadInto(const std::string& path, Out& out) {
    FileWatch& watch = SystemFileWatch();
    const auto giveUpAt = watch.Now() + kReadForAtMost;
    while (!ReadOnce(path, out, watch)) {
        // Still being written: the game will be done soon, and the next refresh reads it whole.
        if (!TimeForAnotherRead(watch, giveUpAt)) ThrowCannotOpen(path);
        watch.Sleep(kRetryPause);
    }
}

}  // namespace

bool TimeForAnotherRead(FileWatch& watch, std::chrono::system_clock::time_point giveUpAt) {
    return watch.Now() + kRetryPause + kQuietFor <= giveUpAt;
}

void ReadWholeFile(const std::string& path, std::string& out) {
    ReadInto(path, out);
}

void ReadWholeFile(const std::string& path, ByteBuffer& out) {
    ReadInto(path, out);
}

bool ReadFileOnce(const std::string& path, ByteBuffer& out, FileState& state, FileWatch& watch) {
    return ReadOnce(path, out, watch, &state);
}

}  // namespace tovix::save

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bigbuffer.h"
#include "filestate.h"

namespace tovix::save {

// A file that changed while it was read, or had not been left alone long enough (LeftAlone), is
// read again after a pause, for this long at the most: then it is still being written, and the
// read gives up with "Cannot open file %s".
inline constexpr std::chrono::milliseconds kRetryPause{50};
inline constexpr std::chrono::milliseconds kReadForAtMost{1000};

// Reads the file at `path` into `out` (replacing its contents) up to its first NUL byte, which
// ends the text (nothing after it is read), opened for reading only and, where the platform
// allows it, with other writers shut out. A file that changes while it is read, or had not been
// left alone for kQuietFor (LeftAlone), is read again, so that `out` never mixes two versions or
// holds a file half written; one that keeps changing raises "Cannot open file %s", as does a
// path that cannot be opened or is not a regular file. `out` then holds unspecified bytes.
void ReadWholeFile(const std::string& path, std::string& out);

// The same into big memory, read straight into `out` (see ByteBuffer). Where growing `out` would
// copy it (bigmemory::GrowsWithoutCopy), it is given an eighth of the file's size to spare.
void ReadWholeFile(const std::string& path, ByteBuffer& out);

// Reads the file once into `out`, as ReadWholeFile does, but without reading it again: true when
// what was read is one version of the file that `watch` finds left alone (LeftAlone), whose
// state (as it was opened) goes to `state`; false otherwise.
bool ReadFileOnce(const std::string& path, ByteBuffer& out, FileState& state, FileWatch& watch);

// How far a file read in chunks, in any order, has arrived without a gap. Chunk i holds the
// file's bytes from i * chunk on: `chunk` of them, the last one the rest of `size`.
// Invariants, whatever the order in which chunks are recorded:
// - Arrived() is the sum of the bytes of the chunks recorded from the start without a gap, each
//   counted once; it never shrinks, and it never exceeds the bytes recorded, nor `size`.
// - A chunk that gave less than its size (the file ended early, or a read failed) ends the run
//   for good: it counts with what it gave, and nothing after it ever does.
class ChunkRun {
public:
    ChunkRun() = default;
    ChunkRun(std::size_t size, std::size_t chunk);

    std::size_t Chunks() const { return got_.size(); }
    // Records what chunk `index` gave: at most its size. Once per chunk.
    void Record(std::size_t index, std::size_t got);
    std::size_t Arrived() const { return arrived_; }
    // Every chunk has come whole: the file held at least `size` bytes.
    bool Whole() const { return !short_ && whole_ == got_.size(); }
    // A chunk came short: the file held fewer bytes than `size`, or a read failed.
    bool Short() const { return short_; }
    bool Ended() const { return short_ || whole_ == got_.size(); }

private:
    std::size_t SizeOf(std::size_t index) const;

    std::size_t size_ = 0;
    std::size_t chunk_ = 1;
    std::vector<std::size_t> got_;  // kPending while a chunk has not been recorded
    std::size_t whole_ = 0;         // the chunks recorded from the start
    std::size_t arrived_ = 0;
    bool short_ = false;
};

class ReadHandle;

// A file read on two threads, a thread of its own and the caller's whenever it waits for bytes,
// into memory reserved for the whole of it, so that its text can be worked on while the rest is
// still coming. The bytes go to the memory of a ByteBuffer whose size the reader leaves alone:
// the caller learns from WaitBeyond how far they have arrived, and must neither move nor free
// that memory until Finish has returned.
class StreamedRead {
public:
    // Opens `path`, raising "Cannot open file %s" as ReadWholeFile does, and starts reading it
    // into `out`'s memory (reserved for the file's size) when the file is at least `minimum`
    // bytes long and the machine has a second processor to read it on. Otherwise, or when that
    // much memory cannot be had, nothing is read, the file is closed again and Started is false.
    StreamedRead(const std::string& path, ByteBuffer& out, std::size_t minimum,
                 FileWatch& watch = SystemFileWatch());
    // Stops the read and waits for its thread.
    ~StreamedRead();
    StreamedRead(const StreamedRead&) = delete;
    StreamedRead& operator=(const StreamedRead&) = delete;

    bool Started() const { return thread_.joinable(); }
    // The file's size when it was opened.
    std::size_t Expected() const { return expected_; }
    // The file's state when it was opened: that of the bytes read, when Finish finds them one
    // version.
    const FileState& State() const { return fileState_; }

    // Waits until more than `size` bytes have arrived or the read has ended, reading chunks that
    // the other thread has not taken meanwhile, and returns how many have arrived without a gap;
    // `ended` tells whether the read has ended. After Stop it waits for nothing more.
    std::size_t WaitBeyond(std::size_t size, bool& ended);

    // Asks the read to end early: the rest of the file is not wanted.
    void Stop() { stop_.store(true, std::memory_order_relaxed); }

    // Stops the read, waits for its thread and closes the file: the bytes arrived are then all
    // there will be. Raises the read's error ("Cannot open file %s"). True when they are one
    // version of the file, left alone (LeftAlone); false when it changed meanwhile, grew beyond
    // its size or ended before it, or is too fresh, which then wants another read.
    bool Finish();

private:
    // Starts the read; false when the file is not to be read here.
    bool Begin(const std::string& path, ByteBuffer& out, std::size_t minimum);
    void Run() noexcept;
    // Reads the next chunk that no thread has taken, through `file` (and `buffer`, unless the
    // read goes straight into the memory); false when none is left or the read has ended.
    bool ReadNextChunk(ReadHandle& file, char* buffer);
    // Records that chunk `index` gave `got` bytes (or failed) and publishes how far the file has
    // arrived without a gap.
    void Complete(ReadHandle& file, std::size_t index, std::size_t got, std::exception_ptr error);

    const std::string path_;
    FileWatch& watch_;
    std::unique_ptr<ReadHandle> file_;
    // The other thread's own handle, where reads through one handle take turns (Windows).
    std::unique_ptr<ReadHandle> otherFile_;
    char* data_ = nullptr;
    FileState fileState_;
    std::size_t expected_ = 0;
    // The file is read in chunks of chunk_ bytes, each by whichever thread takes it first: the
    // other thread takes them in order, and the thread that calls WaitBeyond takes the next one
    // whenever the bytes it waits for have not arrived.
    std::size_t chunk_ = 0;
    std::atomic<std::size_t> next_{0};  // the next chunk nobody has taken
    // Each thread's buffer for a text in ordinary pages; none where the text takes the reads
    // straight (huge pages).
    std::unique_ptr<char[]> ownChunk_;
    std::unique_ptr<char[]> otherChunk_;
    std::mutex completing_;
    std::condition_variable arrivedMore_;  // notified under completing_ when state_ changes
    // Under completing_: how far the file has arrived, and the first error of a read.
    ChunkRun run_;
    std::exception_ptr error_;
    bool changed_ = false;
    // The bytes arrived without a gap, times two, plus one once the read has ended.
    std::atomic<std::uint64_t> state_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace tovix::save

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <thread>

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

class ReadHandle;

// A file read on a thread of its own into memory reserved for the whole of it, so that its text
// can be worked on while the rest is still coming. The bytes go to the memory of a ByteBuffer
// whose size the reader leaves alone: the caller learns from WaitBeyond how far they have
// arrived, and must neither move nor free that memory until Finish has returned.
class StreamedRead {
public:
    // Opens `path`, raising "Cannot open file %s" as ReadWholeFile does, and starts reading it
    // into `out`'s memory (reserved for the file's size) when the file is at least `minimum`
    // bytes long and the machine has a second processor to read it on. Otherwise, or when that
    // much memory cannot be had, nothing is read, the file is closed again and Started is false.
    StreamedRead(const std::string& path, ByteBuffer& out, std::size_t minimum);
    // Stops the read and waits for its thread.
    ~StreamedRead();
    StreamedRead(const StreamedRead&) = delete;
    StreamedRead& operator=(const StreamedRead&) = delete;

    bool Started() const { return thread_.joinable(); }
    // The file's size when it was opened.
    std::size_t Expected() const { return expected_; }

    // Waits until more than `size` bytes have arrived or the read has ended, and returns how many
    // have arrived; `ended` tells whether the read has ended.
    std::size_t WaitBeyond(std::size_t size, bool& ended);

    // Asks the read to end early: the rest of the file is not wanted.
    void Stop() { stop_.store(true, std::memory_order_relaxed); }

    // Stops the read, waits for its thread and closes the file: the bytes arrived are then all
    // there will be. Raises the read's error ("Cannot open file %s"). True when they are one
    // version of the file; false when it changed meanwhile, grew beyond its size or ended before
    // it, which then wants a ReadWholeFile.
    bool Finish();

private:
    // Starts the read; false when the file is not to be read here.
    bool Begin(const std::string& path, ByteBuffer& out, std::size_t minimum);
    void Run() noexcept;
    // The bytes arrived, times two, plus one once the read has ended.
    void Publish(std::size_t arrived, bool ended);
    // Reads the next chunk of `file` at `from`, no further than `to`, into the memory read into
    // (through `chunk` unless straight); the bytes read.
    std::size_t ReadChunk(ReadHandle& file, char* chunk, std::size_t from, std::size_t to);

    std::unique_ptr<ReadHandle> file_;
    // The other thread's own handle, where reads through one handle take turns (Windows).
    std::unique_ptr<ReadHandle> otherFile_;
    char* data_ = nullptr;
    std::size_t expected_ = 0;
    bool direct_ = false;
    // The front of the file, up to split_, is read by the thread that calls WaitBeyond, a chunk
    // a call; the rest by a thread of its own.
    std::size_t split_ = 0;
    std::size_t ownRead_ = 0;
    bool ownEnded_ = false;
    std::unique_ptr<char[]> ownChunk_;
    std::unique_ptr<char[]> otherChunk_;
    std::exception_ptr ownError_;
    std::atomic<bool> changed_{false};
    std::exception_ptr error_;
    std::atomic<std::uint64_t> state_{0};  // of the other thread's part, see Publish
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace tovix::save

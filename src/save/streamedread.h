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

#include "bigbuffer.h"
#include "filestate.h"
#include "savetext.h"

namespace tovix::save {

class ReadHandle;

// A file read front to back by a thread of its own into memory reserved for the whole of it, so
// that the caller can check and scan its text while the rest is still coming.
//
// Invariants:
// - Only the reading thread writes the memory, in order from its start, each byte once.
// - Arrived (what WaitBeyond returns) counts the bytes it has written: the first Arrived bytes
//   of the memory are the file's bytes at those offsets, as read. The count only grows, and it
//   never exceeds Expected, the file's size when it was opened, which the memory holds.
// - The count goes up only after the bytes are in memory, under the mutex that the waiting
//   thread takes: a thread that has been given a count sees the bytes it counts.
// - The read ends at Expected bytes, at a read that gives nothing (the file shrank), at an error
//   or when stopped; after the end the count stays as it is.
// - Once told where the text ends (EndTextAt, at its first NUL), the thread reads the rest of the
//   file into a small buffer of its own, only to tell whether bytes other than NUL follow; the
//   count stays as it is from then on.
// - Whether the bytes are one version of the file is decided only by Finish, after the thread has
//   stopped.
//
// The caller must neither move nor free the memory until Finish has returned.
class StreamedRead {
public:
    // Opens `path`, raising "Cannot open file %s" as ReadWholeFile does, and starts reading it
    // into `out`'s memory (reserved for the file's size, see RoomForText) when the file is at
    // least `minimum` bytes long and the machine has a second processor to read it on. Otherwise,
    // or when that much memory cannot be had, nothing is read, the file is closed again and
    // Started is false.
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
    const FileState& State() const { return state_; }
    // Whether the file's last change lay kSettledAfter before the read began (SettledBefore).
    bool Settled() const { return SettledBefore(state_, began_); }
    // Where the text ended (once Finish has returned): its first NUL, if EndTextAt was told one,
    // and whether bytes other than NUL follow it. insideBlock is not looked at here.
    const TextEnd& End() const { return end_; }

    // Waits until more than `size` bytes have arrived or the read has ended, and returns how many
    // have arrived; `ended` tells whether the read has ended.
    std::size_t WaitBeyond(std::size_t size, bool& ended);

    // Asks the read to end early: the rest of the file is not wanted.
    void Stop() { stop_.store(true, std::memory_order_relaxed); }

    // Tells the read that the text ends at `nul`, the offset of the file's first NUL: the rest
    // is only looked at for bytes other than NUL.
    void EndTextAt(std::size_t nul) { textEnd_.store(nul, std::memory_order_release); }

    // Waits for the read to end, then closes the file: the bytes arrived are then all there will
    // be. Raises the read's error ("Cannot read file %s"). True when they are one version of the
    // file; false when it changed meanwhile, grew beyond its size or ended before it, which then
    // wants another read. Whether the read stands on its own is Settled's to say.
    bool Finish();

private:
    void Run() noexcept;
    // Makes `arrived` bytes known to WaitBeyond, and the end of the read when `ended`.
    void Publish(std::size_t arrived, bool ended);

    // Reads the rest of the file after the text's end into a buffer of its own, until a byte
    // other than NUL comes or the file ends; `at` is where the bytes kept end.
    void LookPastText(std::size_t at);

    const std::string path_;
    const std::chrono::system_clock::time_point began_;
    std::unique_ptr<ReadHandle> file_;
    FileState state_;
    std::size_t expected_ = 0;
    char* data_ = nullptr;
    std::size_t chunk_ = 0;
    std::unique_ptr<char[]> buffer_;  // where the text is in ordinary pages (see kReadChunk)
    // Set by the reading thread before it publishes the end; read by Finish after the join.
    std::exception_ptr error_;
    bool changed_ = false;
    bool bytesPastText_ = false;  // read by the thread after the text's end
    std::size_t kept_ = 0;        // the bytes the thread wrote into the memory
    std::atomic<std::size_t> textEnd_{static_cast<std::size_t>(-1)};  // none yet
    TextEnd end_;
    std::mutex publishing_;
    std::condition_variable arrivedMore_;  // notified under publishing_ when arrived_ changes
    // The bytes arrived, times two, plus one once the read has ended. Written under publishing_.
    std::atomic<std::uint64_t> arrived_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace tovix::save

// SPDX-License-Identifier: GPL-3.0-or-later
#include "streamedread.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

#include "readfile.h"
#include "readhandle.h"

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
#include <emmintrin.h>
#endif

namespace tovix::save {

namespace {

// The reading thread is usually a few microseconds ahead of the scan once the scan has caught up
// with it: a short spin spares a sleep and a wake-up per chunk.
constexpr int kSpins = 4096;

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

}  // namespace

StreamedRead::StreamedRead(const std::string& path, ByteBuffer& out, std::size_t minimum,
                           FileWatch& watch)
    : path_(path), began_(watch.Now()), file_(std::make_unique<ReadHandle>(path)) {
    state_ = file_->State();
    expected_ = file_->Size();
    bool begun = false;
    if (expected_ > 0 && expected_ >= minimum && std::thread::hardware_concurrency() >= 2) {
        try {
            out.Clear();
            out.Reserve(RoomForText(expected_));  // with room for CR LF line ends
            const bool straight = ReadsStraight(expected_);
            if (!straight) buffer_.reset(new char[kReadChunk]);
            chunk_ = straight ? kDirectChunk : kReadChunk;
            data_ = out.Data();
            thread_ = std::thread(&StreamedRead::Run, this);
            begun = true;
        } catch (const std::bad_alloc&) {
            // Not that much memory: the caller reads the file the ordinary way.
        } catch (const std::system_error&) {
            // No thread to be had: the same.
        }
    }
    // A file that is not read here is closed at once: while it is open, the game cannot write it
    // on Windows.
    if (!begun) file_.reset();
}

StreamedRead::~StreamedRead() {
    Stop();
    if (thread_.joinable()) thread_.join();
}

void StreamedRead::Publish(std::size_t arrived, bool ended) {
    // Under the lock, so that a thread that waits under it cannot miss the change (a wait on the
    // atomic itself missed its notification now and then with the MinGW-w64 C++ library of
    // Debian 12, and slept for good).
    std::lock_guard<std::mutex> lock(publishing_);
    arrived_.store(static_cast<std::uint64_t>(arrived) << 1 | (ended ? 1 : 0),
                   std::memory_order_release);
    arrivedMore_.notify_all();
}

void StreamedRead::LookPastText(std::size_t at) {
    // The bytes after the NUL that came into the memory before the thread was told are Finish's
    // to look at.
    if (!buffer_) buffer_.reset(new char[kReadChunk]);
    std::uint64_t size = at;
    while (!bytesPastText_ && !stop_.load(std::memory_order_relaxed)) {
        const std::size_t got = file_->Read(buffer_.get(), kReadChunk);
        if (got == 0) {
            changed_ = size != expected_;  // shorter or longer than when it was opened
            return;
        }
        size += got;
        bytesPastText_ = !AllNul(buffer_.get(), got);
    }
}

void StreamedRead::Run() noexcept {
    std::size_t at = 0;
    try {
        bool past = false;
        while (at < expected_ && !stop_.load(std::memory_order_relaxed)) {
            if (textEnd_.load(std::memory_order_acquire) < at) {
                past = true;
                break;
            }
            const std::size_t want = std::min(chunk_, expected_ - at);
            char* const into = buffer_ ? buffer_.get() : data_ + at;
            const std::size_t got = file_->Read(into, want);
            if (got == 0) {
                changed_ = true;  // shorter than when it was opened
                break;
            }
            if (buffer_) std::memcpy(data_ + at, into, got);
            at += got;
            Publish(at, false);
        }
        kept_ = at;
        if (past) {
            LookPastText(at);
        } else if (at == expected_) {
            // The file should end here; a byte more means it grew after it was opened.
            char probe = 0;
            if (file_->Read(&probe, 1) > 0) changed_ = true;
        }
    } catch (...) {
        error_ = std::current_exception();
    }
    kept_ = at;
    Publish(at, true);
}

std::size_t StreamedRead::WaitBeyond(std::size_t size, bool& ended) {
    const auto waiting = [size](std::uint64_t state) {
        return (state >> 1) <= size && (state & 1) == 0;
    };
    std::uint64_t state = arrived_.load(std::memory_order_acquire);
    for (int spin = 0; waiting(state) && spin < kSpins; ++spin) {
        CpuRelax();
        state = arrived_.load(std::memory_order_acquire);
    }
    if (waiting(state)) {
        std::unique_lock<std::mutex> lock(publishing_);
        arrivedMore_.wait(lock, [&] {
            state = arrived_.load(std::memory_order_acquire);
            return !waiting(state);
        });
    }
    ended = (state & 1) != 0;
    return static_cast<std::size_t>(state >> 1);
}

bool StreamedRead::Finish() {
    if (thread_.joinable()) thread_.join();
    if (error_) std::rethrow_exception(error_);
    const std::size_t end = textEnd_.load(std::memory_order_relaxed);
    if (end != static_cast<std::size_t>(-1)) {
        end_.nulAt = end;
        // All that came into the memory was looked at by the thread once it was told; what came
        // before it was told is looked at here.
        end_.bytesAfterNul =
            bytesPastText_ || (end + 1 < kept_ && !AllNul(data_ + end + 1, kept_ - end - 1));
    }
    const bool whole = !changed_ && file_->Unchanged();
    file_.reset();  // closed before the caller goes on, as after ReadWholeFile
    return whole;
}

}  // namespace tovix::save

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

namespace tovix::save {

// Memory for buffers of megabytes (the save's text). Where the system offers transparent huge
// pages (Linux), a block of at least kHugePageMinimum bytes starts on a 2 MiB boundary and asks
// for them, so that filling it costs one fault per 2 MiB instead of one per 4 KiB; where the
// system says no, or huge pages are off, it is ordinary memory all the same. Elsewhere the blocks
// come from the C library. Setting the environment variable TOVIX_HUGE_PAGES to 0 leaves the hint
// out (for comparing the two).
namespace bigmemory {

inline constexpr std::size_t kHugePageMinimum = std::size_t{2} << 20;

// A block of `bytes` (at least 1) bytes whose contents are unspecified; raises std::bad_alloc.
void* Allocate(std::size_t bytes);

// The block `block` of `oldBytes` resized to `newBytes` (at least 1), keeping the first
// min(oldBytes, newBytes) bytes; the block may move. On Linux a large block grows by remapping
// its pages, never by copying them. Raises std::bad_alloc, leaving `block` as it was.
void* Resize(void* block, std::size_t oldBytes, std::size_t newBytes);

// Gives back a block that Allocate or Resize returned with this size.
void Free(void* block, std::size_t bytes) noexcept;

// Whether Resize grows a large block without copying its bytes. Where it does not, callers that
// know how much they may need reserve it with a margin first.
bool GrowsWithoutCopy();

// Whether large blocks ask for huge pages in this process (the platform has them and the
// environment did not turn them off).
bool AsksForHugePages();

}  // namespace bigmemory

// A growable run of bytes in big memory: the save's text and the buffer it is read into. Unlike
// std::string, growing never fills the new bytes, and on Linux it never copies the old ones.
class ByteBuffer {
public:
    ByteBuffer() = default;
    ~ByteBuffer() { Release(); }
    ByteBuffer(ByteBuffer&& other) noexcept { Swap(other); }
    ByteBuffer& operator=(ByteBuffer&& other) noexcept {
        ByteBuffer(static_cast<ByteBuffer&&>(other)).Swap(*this);
        return *this;
    }
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    char* Data() { return data_; }
    const char* Data() const { return data_; }
    std::size_t Size() const { return size_; }
    std::size_t Capacity() const { return capacity_; }
    bool Empty() const { return size_ == 0; }
    std::string_view View() const { return {data_, size_}; }

    // Makes room for `bytes` in all, keeping the contents; raises std::bad_alloc.
    void Reserve(std::size_t bytes);
    // Sets the size; bytes beyond the old size are unspecified. Raises std::bad_alloc.
    void Resize(std::size_t bytes) {
        if (bytes > capacity_) Reserve(bytes);
        size_ = bytes;
    }
    void Append(std::string_view bytes);
    void Assign(std::string_view bytes) {
        size_ = 0;
        Append(bytes);
    }
    void Clear() { size_ = 0; }
    // Gives back room far beyond the contents (more than a quarter and more than 64 KiB).
    void TrimExcess();
    // Gives the memory back to the system.
    void Release() noexcept;

    void Swap(ByteBuffer& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace tovix::save

// SPDX-License-Identifier: GPL-3.0-or-later
#include "bigbuffer.h"

#include <cstring>

namespace tovix::save {

// Grows to exactly the size asked and never shrinks. The members change only after the allocation
// succeeds, so std::bad_alloc leaves the buffer as it was.
void ByteBuffer::Reserve(std::size_t bytes) {
    if (bytes <= capacity_) return;
    data_ = static_cast<char*>(data_ == nullptr ? bigmemory::Allocate(bytes)
                                                : bigmemory::Resize(data_, capacity_, bytes));
    capacity_ = bytes;
}

void ByteBuffer::Append(std::string_view bytes) {
    if (bytes.empty()) return;
    // With 100 bytes held and full, appending 10 reserves 150, while appending 80 reserves 180.
    const std::size_t needed = size_ + bytes.size();
    // Half as much again as before, so that appending piece by piece moves the bytes rarely.
    if (needed > capacity_)
        Reserve(needed > capacity_ + capacity_ / 2 ? needed : capacity_ + capacity_ / 2);
    std::memcpy(data_ + size_, bytes.data(), bytes.size());
    size_ = needed;
}

void ByteBuffer::TrimExcess() {
    constexpr std::size_t kSlack = std::size_t{64} << 10;
    const std::size_t spare = capacity_ - size_;
    // Both limits must be passed: at 1024 KiB capacity, 224 KiB spare stays and 324 KiB goes.
    if (spare <= kSlack || spare <= capacity_ / 4) return;
    // Resize needs at least 1 byte, so an empty buffer is freed instead.
    if (size_ == 0) {
        Release();
        return;
    }
    data_ = static_cast<char*>(bigmemory::Resize(data_, capacity_, size_));
    capacity_ = size_;
}

void ByteBuffer::Release() noexcept {
    if (data_ != nullptr) bigmemory::Free(data_, capacity_);
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
}

}  // namespace tovix::save

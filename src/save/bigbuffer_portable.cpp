// SPDX-License-Identifier: GPL-3.0-or-later
// Big memory where the system offers no transparent huge pages (Windows, macOS): the C library's
// blocks. Windows has large pages only for programs whose user holds the "Lock pages in memory"
// privilege, which a player's account does not, and they cannot be given back in part; so the
// blocks are ordinary ones, and a block that must grow is copied.
#include <cstdlib>
#include <new>

#include "bigbuffer.h"

namespace tovix::save::bigmemory {

void* Allocate(std::size_t bytes) {
    void* block = std::malloc(bytes);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void* Resize(void* block, std::size_t /*oldBytes*/, std::size_t newBytes) {
    void* moved = std::realloc(block, newBytes);
    if (moved == nullptr) throw std::bad_alloc();
    return moved;
}

void Free(void* block, std::size_t /*bytes*/) noexcept {
    std::free(block);
}

bool GrowsWithoutCopy() {
    return false;
}

bool AsksForHugePages() {
    return false;
}

}  // namespace tovix::save::bigmemory

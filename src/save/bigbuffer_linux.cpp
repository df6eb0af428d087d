// SPDX-License-Identifier: GPL-3.0-or-later
// Big memory on Linux: blocks of at least kHugePageMinimum bytes are mappings of their own that
// start on a 2 MiB boundary and ask for transparent huge pages (madvise MADV_HUGEPAGE), so that
// the kernel can back every whole 2 MiB of them with one page, faulted in once. Where it cannot
// or will not (THP off, memory too fragmented), they are ordinary pages. They grow by remapping
// (mremap), which moves page tables, not bytes. Smaller blocks come from malloc.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "bigbuffer.h"

namespace tovix::save::bigmemory {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

bool Mapped(std::size_t bytes) {
    return bytes >= kHugePageMinimum;
}

std::size_t MapLength(std::size_t bytes) {
    static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

// `length` bytes of fresh memory starting on a 2 MiB boundary: a larger mapping with its ends cut
// off. Raises std::bad_alloc.
char* MapAligned(std::size_t length) {
    const std::size_t span = length + kHugePage;
    void* raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    char* const first = static_cast<char*>(raw);
    const auto address = reinterpret_cast<std::uintptr_t>(first);
    char* const aligned = first + ((kHugePage - address % kHugePage) % kHugePage);
    if (aligned > first) ::munmap(first, static_cast<std::size_t>(aligned - first));
    char* const end = first + span;
    if (end > aligned + length)
        ::munmap(aligned + length, static_cast<std::size_t>(end - aligned - length));
    return aligned;
}

void AdviseHugePages(void* block, std::size_t length) {
    // A kernel without THP, or with it off, refuses or ignores the hint: ordinary pages then.
    if (AsksForHugePages()) ::madvise(block, length, MADV_HUGEPAGE);
}

}  // namespace

void* Allocate(std::size_t bytes) {
    if (!Mapped(bytes)) {
        void* block = std::malloc(bytes);
        if (block == nullptr) throw std::bad_alloc();
        return block;
    }
    const std::size_t length = MapLength(bytes);
    char* const block = MapAligned(length);
    AdviseHugePages(block, length);
    return block;
}

void* Resize(void* block, std::size_t oldBytes, std::size_t newBytes) {
    if (!Mapped(oldBytes) && !Mapped(newBytes)) {
        void* moved = std::realloc(block, newBytes);
        if (moved == nullptr) throw std::bad_alloc();
        return moved;
    }
    if (Mapped(oldBytes) && Mapped(newBytes)) {
        const std::size_t oldLength = MapLength(oldBytes);
        const std::size_t newLength = MapLength(newBytes);
        if (newLength <= oldLength) {
            if (newLength < oldLength) {
                ::munmap(static_cast<char*>(block) + newLength, oldLength - newLength);
            }
            return block;
        }
        // In place when the addresses after the block are free; else the pages move to a new
        // 2 MiB boundary, where huge pages stay whole.
        void* grown = ::mremap(block, oldLength, newLength, 0);
        if (grown == MAP_FAILED) {
            char* const target = MapAligned(newLength);
            grown = ::mremap(block, oldLength, newLength, MREMAP_MAYMOVE | MREMAP_FIXED, target);
            if (grown == MAP_FAILED) {
                ::munmap(target, newLength);
                throw std::bad_alloc();
            }
        }
        AdviseHugePages(grown, newLength);
        return grown;
    }
    // From small to large or back: the few bytes of the small side are copied.
    void* moved = Allocate(newBytes);
    std::memcpy(moved, block, oldBytes < newBytes ? oldBytes : newBytes);
    Free(block, oldBytes);
    return moved;
}

void Free(void* block, std::size_t bytes) noexcept {
    if (Mapped(bytes)) {
        ::munmap(block, MapLength(bytes));
    } else {
        std::free(block);
    }
}

bool GrowsWithoutCopy() {
    return true;
}

bool AsksForHugePages() {
    static const bool asks = [] {
        const char* setting = std::getenv("TOVIX_HUGE_PAGES");
        return setting == nullptr || std::strcmp(setting, "0") != 0;
    }();
    return asks;
}

}  // namespace tovix::save::bigmemory

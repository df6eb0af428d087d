// SPDX-License-Identifier: GPL-3.0-or-later
// The physical yardstick of the benchmarks: copying the file from the page cache into fresh
// memory with one read per chunk, and nothing else. Built twice: tovix-limit-huge asks for
// transparent huge pages on the memory (2 MiB-aligned, madvise MADV_HUGEPAGE), as Tovix's own
// text does on Linux; tovix-limit-plain takes ordinary pages. No reader of a save that reads with
// one thread can be faster than its build of this on the same memory.
//
//   tovix-limit-huge SAVE
//
// Linux only; it is a measuring tool, not part of the product.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "../chunkread.h"

#ifndef TOVIX_LIMIT_HUGE
#error "build with TOVIX_LIMIT_HUGE=0 or 1"
#endif

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SAVE\n", argc > 0 ? argv[0] : "tovix-limit");
        return 64;
    }
    int fd = -1;
    std::size_t size = 0;
    if (!tovix::bench::OpenWithSize(argv[1], fd, size)) return 1;
    // Fresh anonymous memory on a 2 MiB boundary: untouched until the read fills it.
    const std::size_t span = size + 2 * kHugePage;
    void* raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) {
        std::perror("mmap");
        return 1;
    }
    const auto address = reinterpret_cast<std::uintptr_t>(raw);
    char* const buffer = static_cast<char*>(raw) + (kHugePage - address % kHugePage) % kHugePage;
    if (TOVIX_LIMIT_HUGE) ::madvise(buffer, size + kHugePage, MADV_HUGEPAGE);

    const long long used = tovix::bench::ReadInChunks(fd, buffer, size, argv[1]);
    if (used < 0) return 1;
    std::printf("%lld bytes\n", used);
    return 0;
}

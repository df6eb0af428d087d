// SPDX-License-Identifier: GPL-3.0-or-later
// The floor of the benchmarks: the least that any reader of a save must do. It reads the whole
// file into memory with one read per chunk, counts the line ends in one memchr pass and finds
// every "country = {" in one memmem pass, then prints the three counts.
//
//   tovix-floor SAVE
//
// POSIX only; it is a measuring tool, not part of the product.

#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "chunkread.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tovix-floor SAVE\n");
        return 64;
    }
    int fd = -1;
    std::size_t size = 0;
    if (!tovix::bench::OpenWithSize(argv[1], fd, size)) return 1;
    // Not value-initialised: the bytes are touched first by the read.
    const std::unique_ptr<char[]> buffer(new char[size + 1]);
    const long long read = tovix::bench::ReadInChunks(fd, buffer.get(), size, argv[1]);
    if (read < 0) return 1;
    const auto used = static_cast<std::size_t>(read);

    const char* const begin = buffer.get();
    const char* const end = begin + used;
    std::size_t lines = 0;
    for (const char* p = begin;; ++p) {
        p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (p == nullptr) break;
        ++lines;
    }

    constexpr std::string_view kCountry = "country = {";
    std::size_t countries = 0;
    for (const char* p = begin;; p += kCountry.size()) {
        p = static_cast<const char*>(
            ::memmem(p, static_cast<std::size_t>(end - p), kCountry.data(), kCountry.size()));
        if (p == nullptr) break;
        ++countries;
    }
    std::printf("%zu bytes, %zu lines, %zu countries\n", used, lines, countries);
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// The read of the measuring programs (the floor and the yardsticks): the whole file, one read per
// 8 MiB chunk, into memory the caller provides. POSIX only.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>

namespace tovix::bench {

// Large enough that the system calls do not count, small enough to be a real chunk.
inline constexpr std::size_t kChunk = std::size_t{8} << 20;

// Opens `name` for reading and gives its size; false after printing the cause.
inline bool OpenWithSize(const char* name, int& fd, std::size_t& size) {
    fd = ::open(name, O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        std::perror(name);
        return false;
    }
    size = static_cast<std::size_t>(st.st_size);
    return true;
}

// Reads up to `size` bytes of `fd` into `buffer` and closes `fd`; the bytes read, or -1 after
// printing the cause with `name`.
inline long long ReadInChunks(int fd, char* buffer, std::size_t size, const char* name) {
    std::size_t used = 0;
    while (used < size) {
        const std::size_t want = size - used < kChunk ? size - used : kChunk;
        const ssize_t got = ::read(fd, buffer + used, want);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            std::perror(name);
            ::close(fd);
            return -1;
        }
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return static_cast<long long>(used);
}

}  // namespace tovix::bench

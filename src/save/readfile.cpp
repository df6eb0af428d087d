#include "readfile.h"

#include <cerrno>
#include <memory>

#include "error.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tovix::save {

namespace {

// The bytes are read in chunks of this size into a small buffer and appended to the text.
// Reading straight into the text's fresh memory would need it zero-filled first (a resize) or
// leave every page to be faulted in by the system's copy; appending from a buffer that stays in
// the cache touches each page of the text once, by the copy that fills it. Measured on a 200 MB
// save, this halves the time of the read.
constexpr std::size_t kReadChunk = std::size_t{64} << 10;

// Reads with `readChunk(buffer, capacity)` (0 at the end of the file) until the end and puts
// what it gave into `out`. `expected` (the file's size) is reserved up front, so that a file that
// keeps its size is read without moving the text; a file that grows meanwhile is read on.
template <typename ReadChunk>
void AppendChunks(std::size_t expected, std::string& out, ReadChunk readChunk) {
    out.clear();
    out.reserve(expected);
    const std::unique_ptr<char[]> chunk(new char[kReadChunk]);
    for (;;) {
        const std::size_t got = readChunk(chunk.get(), kReadChunk);
        if (got == 0) break;
        out.append(chunk.get(), got);
    }
}

}  // namespace

#ifdef _WIN32

void ReadWholeFile(const std::string& path, std::string& out) {
    // Others may read the file while we read it, but not write it.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) ThrowCannotOpen(path);
    struct Closer {
        HANDLE h;
        ~Closer() { CloseHandle(h); }
    } closer{h};
    if (GetFileType(h) != FILE_TYPE_DISK) ThrowCannotOpen(path);

    LARGE_INTEGER size;
    std::size_t expected = 0;
    if (GetFileSizeEx(h, &size) && size.QuadPart > 0) {
        expected = static_cast<std::size_t>(size.QuadPart);
    }
    AppendChunks(expected, out, [&](char* chunk, std::size_t capacity) {
        DWORD got = 0;
        if (!ReadFile(h, chunk, static_cast<DWORD>(capacity), &got, nullptr)) {
            ThrowCannotOpen(path);
        }
        return static_cast<std::size_t>(got);
    });
}

#else

void ReadWholeFile(const std::string& path, std::string& out) {
    // O_NONBLOCK keeps a FIFO from blocking the open; only regular files are read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) ThrowCannotOpen(path);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) ThrowCannotOpen(path);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);

    AppendChunks(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 0), out,
                 [&](char* chunk, std::size_t capacity) {
                     for (;;) {
                         const ssize_t got = ::read(fd, chunk, capacity);
                         if (got >= 0) return static_cast<std::size_t>(got);
                         if (errno != EINTR) ThrowCannotOpen(path);
                     }
                 });
}

#endif

}  // namespace tovix::save

// SPDX-License-Identifier: GPL-3.0-or-later
#include "readfile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <thread>

#include "bigbuffer.h"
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

// Reads with `readChunk(buffer, capacity)` (0 at the end of the file) up to the first NUL byte or
// the end and puts what it gave into `out`. The text ends at the first NUL, so nothing after it is
// read: a file padded with NULs costs no more than its text. Unless the first chunk already ends
// the text, `expected` (the file's size) is reserved up front, so that a file that keeps its size
// is read without moving the text; where that much cannot be had the text grows as it is read,
// and room left far beyond the text (a file padded with NULs) is given back.
template <typename ReadChunk>
void AppendChunks(std::size_t expected, std::string& out, ReadChunk readChunk) {
    out.clear();
    const std::unique_ptr<char[]> chunk(new char[kReadChunk]);
    for (bool first = true;; first = false) {
        const std::size_t got = readChunk(chunk.get(), kReadChunk);
        if (got == 0) break;
        const void* nul = std::memchr(chunk.get(), '\0', got);
        if (first && nul == nullptr && expected > got) {
            try {
                out.reserve(expected);
            } catch (const std::bad_alloc&) {
                out.shrink_to_fit();
            }
        }
        if (nul == nullptr) {
            out.append(chunk.get(), got);
            continue;
        }
        out.append(chunk.get(),
                   static_cast<std::size_t>(static_cast<const char*>(nul) - chunk.get()));
        if (out.capacity() - out.size() > kReadChunk && out.capacity() / 2 > out.size()) {
            out.shrink_to_fit();
        }
        break;
    }
}

// The same into big memory. Where its pages come one per 2 MiB (huge pages), the file is read
// straight into the text, and each chunk is looked at for a NUL while it is still in the cache;
// into ordinary pages, faulting them in from inside the system's copy costs more than the copy
// from the small buffer above, so the text is filled from that. Where growing the text later
// would copy it, the room reserved has an eighth to spare, so that LF line ends can become CR LF
// in place (NormaliseLines).
constexpr std::size_t kDirectChunk = std::size_t{256} << 10;

std::size_t RoomFor(std::size_t expected) {
    return bigmemory::GrowsWithoutCopy() ? expected : expected + expected / 8;
}

template <typename ReadChunk>
void AppendChunks(std::size_t expected, ByteBuffer& out, ReadChunk readChunk) {
    out.Clear();
    const bool direct = bigmemory::AsksForHugePages() && expected >= bigmemory::kHugePageMinimum;
    const std::unique_ptr<char[]> chunk(new char[kReadChunk]);
    for (bool first = true;; first = false) {
        const std::size_t room = out.Capacity() - out.Size();
        char* const into = direct && room > 0 ? out.Data() + out.Size() : chunk.get();
        const std::size_t got =
            readChunk(into, into == chunk.get() ? kReadChunk : std::min(room, kDirectChunk));
        if (got == 0) break;
        const void* nul = std::memchr(into, '\0', got);
        const std::size_t kept =
            nul == nullptr ? got : static_cast<std::size_t>(static_cast<const char*>(nul) - into);
        if (into != chunk.get()) out.Resize(out.Size() + kept);
        if (first && nul == nullptr && RoomFor(expected) > out.Capacity()) {
            try {
                out.Reserve(RoomFor(expected));
            } catch (const std::bad_alloc&) {
                // Read on with what there is; the text grows as it is read.
            }
        }
        if (into == chunk.get()) out.Append(std::string_view(into, kept));
        if (nul != nullptr) {
            out.TrimExcess();
            break;
        }
    }
}

}  // namespace

#ifdef _WIN32

namespace {

template <typename Out>
void ReadInto(const std::string& path, Out& out) {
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

}  // namespace

#else

namespace {

// Nothing shuts other writers out here, so a save that the game writes while it is read could
// give a text made of both versions. The file's identity, size and times are compared before and
// after the read instead; while they differ the file is read again, a few times, with a pause
// that grows each time.
constexpr int kReadAttempts = 5;
constexpr std::chrono::milliseconds kRetryPause{20};
// A read that no write met may still have fallen between two writes of a writer that is not done
// (the file then holds the new version only in part). So a file changed less than this long ago
// is looked at once more when this long has passed, and read again if it changed meanwhile.
constexpr std::chrono::milliseconds kSettle{25};

bool SameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

std::chrono::system_clock::time_point ChangeTime(const struct stat& st) {
#ifdef __APPLE__
    const struct timespec& t = st.st_ctimespec;
#else
    const struct timespec& t = st.st_ctim;
#endif
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec)));
}

// Whether two looks at a file saw the same file in the same state.
bool SameState(const struct stat& a, const struct stat& b) {
#ifdef __APPLE__
    const bool sameTimes =
        SameTime(a.st_mtimespec, b.st_mtimespec) && SameTime(a.st_ctimespec, b.st_ctimespec);
#else
    const bool sameTimes = SameTime(a.st_mtim, b.st_mtim) && SameTime(a.st_ctim, b.st_ctim);
#endif
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size && sameTimes;
}

// Reads the file once; false when it changed meanwhile, or the path names another file now.
template <typename Out>
bool ReadOnce(const std::string& path, Out& out) {
    // O_NONBLOCK keeps a FIFO from blocking the open; only regular files are read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) ThrowCannotOpen(path);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat before {};
    if (::fstat(fd, &before) != 0 || !S_ISREG(before.st_mode)) ThrowCannotOpen(path);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);

    AppendChunks(static_cast<std::size_t>(before.st_size > 0 ? before.st_size : 0), out,
                 [&](char* chunk, std::size_t capacity) {
                     for (;;) {
                         const ssize_t got = ::read(fd, chunk, capacity);
                         if (got >= 0) return static_cast<std::size_t>(got);
                         if (errno != EINTR) ThrowCannotOpen(path);
                     }
                 });

    struct stat after {};
    struct stat named {};
    if (::fstat(fd, &after) != 0) ThrowCannotOpen(path);
    if (::stat(path.c_str(), &named) != 0) return false;
    if (!SameState(before, after) || !SameState(after, named)) return false;

    const auto age = std::chrono::system_clock::now() - ChangeTime(after);
    if (age < kSettle) {
        std::this_thread::sleep_for(
            std::min<std::chrono::system_clock::duration>(kSettle - age, kSettle));
        struct stat later {};
        if (::stat(path.c_str(), &later) != 0 || !SameState(after, later)) return false;
    }
    return true;
}

template <typename Out>
void ReadInto(const std::string& path, Out& out) {
    for (int attempt = 1;; ++attempt) {
        if (ReadOnce(path, out)) return;
        // Still being written: the game will be done soon, and the next refresh reads it whole.
        if (attempt == kReadAttempts) ThrowCannotOpen(path);
        std::this_thread::sleep_for(kRetryPause * attempt);
    }
}

}  // namespace

#endif

void ReadWholeFile(const std::string& path, std::string& out) {
    ReadInto(path, out);
}

void ReadWholeFile(const std::string& path, ByteBuffer& out) {
    ReadInto(path, out);
}

}  // namespace tovix::save

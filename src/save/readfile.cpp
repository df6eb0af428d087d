// SPDX-License-Identifier: GPL-3.0-or-later
#include "readfile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include "bigbuffer.h"
#include "error.h"
#include "filestate.h"

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
#include <emmintrin.h>
#endif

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

// An open file, read from the start in chunks, and whether it stayed one version meanwhile.
class ReadHandle {
public:
    explicit ReadHandle(const std::string& path);
    ~ReadHandle();
    ReadHandle(const ReadHandle&) = delete;
    ReadHandle& operator=(const ReadHandle&) = delete;

    // The file's size when it was opened.
    std::size_t Size() const { return static_cast<std::size_t>(state_.size); }
    // The file's state when it was opened: that of the version read, if it stays one.
    const FileState& State() const { return state_; }
    // Reads up to `capacity` bytes; 0 at the end of the file. Raises "Cannot open file %s".
    std::size_t Read(char* into, std::size_t capacity);
    // The same from `offset` on, leaving the position of Read alone; safe from two threads.
    std::size_t ReadAt(char* into, std::size_t capacity, std::size_t offset);
    // Whether what was read is one version of the file, still the one the path names. Whether
    // its writer is done with it is LeftAlone's to say, once the file is closed again: while it
    // is open here, no other program can write it on Windows.
    bool Unchanged();

private:
    const std::string path_;
    FileState state_;
#ifdef _WIN32
    HANDLE handle_;
#else
    int fd_;
#endif
};

#ifdef _WIN32

ReadHandle::ReadHandle(const std::string& path) : path_(path) {
    // Others may read the file while we read it, but not write it.
    handle_ = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) ThrowCannotOpen(path);
    if (GetFileType(handle_) != FILE_TYPE_DISK) {
        CloseHandle(handle_);
        ThrowCannotOpen(path);
    }
    // As LookAtFile tells it: the size and the last-write time.
    LARGE_INTEGER size;
    if (GetFileSizeEx(handle_, &size) && size.QuadPart > 0) {
        state_.size = static_cast<std::uint64_t>(size.QuadPart);
    }
    FILETIME written;
    if (GetFileTime(handle_, nullptr, nullptr, &written)) {
        state_.written = static_cast<std::int64_t>(
            static_cast<std::uint64_t>(written.dwHighDateTime) << 32 | written.dwLowDateTime);
    }
}

ReadHandle::~ReadHandle() {
    CloseHandle(handle_);
}

std::size_t ReadHandle::Read(char* into, std::size_t capacity) {
    DWORD got = 0;
    const auto most = static_cast<DWORD>(std::min<std::size_t>(capacity, DWORD{1} << 30));
    if (!ReadFile(handle_, into, most, &got, nullptr)) ThrowCannotOpen(path_);
    return static_cast<std::size_t>(got);
}

std::size_t ReadHandle::ReadAt(char* into, std::size_t capacity, std::size_t offset) {
    // On a handle opened for synchronous reads, the offset of an OVERLAPPED is where the read
    // starts, and ReadFile returns once it is done.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xffffffffu);
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    DWORD got = 0;
    const auto most = static_cast<DWORD>(std::min<std::size_t>(capacity, DWORD{1} << 30));
    if (!ReadFile(handle_, into, most, &got, &at)) {
        if (GetLastError() == ERROR_HANDLE_EOF) return 0;
        ThrowCannotOpen(path_);
    }
    return static_cast<std::size_t>(got);
}

// No other writer can have changed the file while it was open: they are shut out.
bool ReadHandle::Unchanged() {
    return true;
}

#else

ReadHandle::ReadHandle(const std::string& path) : path_(path) {
    // O_NONBLOCK keeps a FIFO from blocking the open; only regular files are read.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) ThrowCannotOpen(path);
    struct stat st {};
    const std::optional<FileState> state = LookAtOpenFile(fd_);
    if (!state || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd_);
        ThrowCannotOpen(path);
    }
    state_ = *state;
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
}

ReadHandle::~ReadHandle() {
    ::close(fd_);
}

std::size_t ReadHandle::Read(char* into, std::size_t capacity) {
    for (;;) {
        const ssize_t got = ::read(fd_, into, capacity);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) ThrowCannotOpen(path_);
    }
}

std::size_t ReadHandle::ReadAt(char* into, std::size_t capacity, std::size_t offset) {
    for (;;) {
        const ssize_t got = ::pread(fd_, into, capacity, static_cast<off_t>(offset));
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) ThrowCannotOpen(path_);
    }
}

// Nothing shuts other writers out here, so a save that the game writes while it is read could
// give a text made of both versions. The file's identity, size and times are compared before and
// after the read instead.
bool ReadHandle::Unchanged() {
    const std::optional<FileState> after = LookAtOpenFile(fd_);
    if (!after) ThrowCannotOpen(path_);
    return *after == state_ && LookAtFile(path_) == after;
}

#endif

namespace {

// Reads the file once; false when it changed meanwhile, the path names another file now, or it
// had not been left alone long enough.
template <typename Out>
bool ReadOnce(const std::string& path, Out& out, FileWatch& watch, FileState* state = nullptr) {
    FileState read;
    {
        ReadHandle file(path);
        AppendChunks(file.Size(), out,
                     [&](char* chunk, std::size_t capacity) { return file.Read(chunk, capacity); });
        if (!file.Unchanged()) return false;
        read = file.State();
    }
    if (state) *state = read;
    return LeftAlone(path, read, watch);
}

template <typename Out>
void ReadInto(const std::string& path, Out& out) {
    FileWatch& watch = SystemFileWatch();
    const auto giveUpAt = watch.Now() + kReadForAtMost;
    while (!ReadOnce(path, out, watch)) {
        // Still being written: the game will be done soon, and the next refresh reads it whole.
        if (watch.Now() + kRetryPause > giveUpAt) ThrowCannotOpen(path);
        watch.Sleep(kRetryPause);
    }
}

}  // namespace

namespace {

// The other thread is usually a few microseconds ahead of the scan once the scan has caught up
// with it: a short spin spares a sleep and a wake-up per chunk.
constexpr int kSpins = 4096;

// Marks a chunk that is still being read.
constexpr std::size_t kPending = static_cast<std::size_t>(-1);

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

}  // namespace

ChunkRun::ChunkRun(std::size_t size, std::size_t chunk)
    : size_(size), chunk_(chunk), got_((size + chunk - 1) / chunk, kPending) {}

std::size_t ChunkRun::SizeOf(std::size_t index) const {
    return std::min(chunk_, size_ - index * chunk_);
}

void ChunkRun::Record(std::size_t index, std::size_t got) {
    got_[index] = std::min(got, SizeOf(index));
    // Each chunk of the run is counted as the run passes it, and the run never passes a short one.
    while (!short_ && whole_ < got_.size() && got_[whole_] != kPending) {
        arrived_ += got_[whole_];
        short_ = got_[whole_] < SizeOf(whole_);
        ++whole_;
    }
}

StreamedRead::StreamedRead(const std::string& path, ByteBuffer& out, std::size_t minimum,
                           FileWatch& watch)
    : path_(path),
      watch_(watch),
      file_(std::make_unique<ReadHandle>(path)),
      fileState_(file_->State()),
      expected_(file_->Size()) {
    // A file that is not read here is closed at once: while it is open, the game cannot write it
    // on Windows.
    if (!Begin(path, out, minimum)) file_.reset();
}

bool StreamedRead::Begin(const std::string& path, ByteBuffer& out, std::size_t minimum) {
    if (expected_ == 0 || expected_ < minimum || std::thread::hardware_concurrency() < 2) {
        return false;
    }
    try {
        out.Clear();
        out.Reserve(RoomFor(expected_));  // with room for CR LF line ends, as ReadWholeFile
        // As AppendChunks reads: straight into memory of huge pages, else through a small buffer.
        const bool direct =
            bigmemory::AsksForHugePages() && expected_ >= bigmemory::kHugePageMinimum;
        if (!direct) {
            ownChunk_.reset(new char[kReadChunk]);
            otherChunk_.reset(new char[kReadChunk]);
        }
        chunk_ = direct ? kDirectChunk : kReadChunk;
        run_ = ChunkRun(expected_, chunk_);
    } catch (const std::bad_alloc&) {
        return false;
    }
#ifdef _WIN32
    // Reads at an offset on one handle opened for synchronous reads take turns: the other thread
    // reads through a handle of its own, which the first keeps on the same file (no writer and no
    // rename can come between them while it is open).
    try {
        otherFile_ = std::make_unique<ReadHandle>(path);
    } catch (const std::exception&) {
        // Both threads read through the one handle, taking turns.
    }
#else
    (void)path;  // reads at an offset on one descriptor run at once
#endif
    data_ = out.Data();
    try {
        thread_ = std::thread(&StreamedRead::Run, this);
    } catch (const std::system_error&) {
        return false;  // no thread to be had: the caller reads the file the ordinary way
    }
    return true;
}

StreamedRead::~StreamedRead() {
    Stop();
    if (thread_.joinable()) thread_.join();
}

bool StreamedRead::ReadNextChunk(ReadHandle& file, char* buffer) {
    if (stop_.load(std::memory_order_relaxed) ||
        (state_.load(std::memory_order_relaxed) & 1) != 0) {
        return false;
    }
    const std::size_t index = next_.fetch_add(1, std::memory_order_relaxed);
    if (index >= run_.Chunks()) return false;
    const std::size_t from = index * chunk_;
    const std::size_t want = std::min(chunk_, expected_ - from);
    std::size_t got = 0;
    std::exception_ptr error;
    try {
        // A read may give less than it was asked for; only the end of the file gives nothing.
        while (got < want) {
            char* const into = buffer ? buffer : data_ + from + got;
            const std::size_t n = file.ReadAt(into, want - got, from + got);
            if (n == 0) break;
            if (buffer) std::memcpy(data_ + from + got, buffer, n);
            got += n;
        }
    } catch (...) {
        error = std::current_exception();
    }
    Complete(file, index, got, error);
    return true;
}

void StreamedRead::Complete(ReadHandle& file, std::size_t index, std::size_t got,
                            std::exception_ptr error) {
    std::lock_guard<std::mutex> lock(completing_);
    if (error && !error_) error_ = error;
    const bool endedBefore = run_.Ended();
    run_.Record(index, got);
    // Shorter than its size said, or unreadable: the file changed, or the error tells.
    if (run_.Short() && !error_) changed_ = true;
    if (!endedBefore && run_.Whole()) {
        // The file should end here; a byte more means it grew after it was opened.
        char probe = 0;
        try {
            if (file.ReadAt(&probe, 1, expected_) > 0) changed_ = true;
        } catch (...) {
            if (!error_) error_ = std::current_exception();
        }
    }
    // Published under the lock, so that a thread that waits under it cannot miss the change.
    state_.store(static_cast<std::uint64_t>(run_.Arrived()) << 1 | (run_.Ended() ? 1 : 0),
                 std::memory_order_release);
    arrivedMore_.notify_all();
}

void StreamedRead::Run() noexcept {
    ReadHandle& file = otherFile_ ? *otherFile_ : *file_;
    while (ReadNextChunk(file, otherChunk_.get())) {
    }
}

std::size_t StreamedRead::WaitBeyond(std::size_t size, bool& ended) {
    const auto waiting = [size](std::uint64_t state) {
        return (state >> 1) <= size && (state & 1) == 0;
    };
    std::uint64_t state = state_.load(std::memory_order_acquire);
    // While the bytes wanted have not arrived, this thread reads the next chunk that nobody has
    // taken: the front until the other thread has started, and later whatever it has not reached.
    while (waiting(state) && ReadNextChunk(*file_, ownChunk_.get())) {
        state = state_.load(std::memory_order_acquire);
    }
    if (waiting(state) && stop_.load(std::memory_order_relaxed)) {
        ended = true;  // asked to end: nothing more will be read
        return static_cast<std::size_t>(state >> 1);
    }
    for (int spin = 0; waiting(state) && spin < kSpins; ++spin) {
        CpuRelax();
        state = state_.load(std::memory_order_acquire);
    }
    if (waiting(state)) {
        // A condition variable, not std::atomic::wait: with the MinGW-w64 C++ library of Debian
        // 12 (GCC 12) a wait on the atomic missed its notification now and then and slept for
        // good (a load of a large save hung under Wine).
        std::unique_lock<std::mutex> lock(completing_);
        arrivedMore_.wait(lock, [&] {
            state = state_.load(std::memory_order_acquire);
            return !waiting(state);
        });
    }
    ended = (state & 1) != 0;
    return static_cast<std::size_t>(state >> 1);
}

bool StreamedRead::Finish() {
    Stop();
    if (thread_.joinable()) thread_.join();
    if (error_) std::rethrow_exception(error_);
    const bool whole = !changed_ && file_->Unchanged();
    file_.reset();  // closed before the caller goes on, as after ReadWholeFile
    otherFile_.reset();
    return whole && LeftAlone(path_, fileState_, watch_);
}

void ReadWholeFile(const std::string& path, std::string& out) {
    ReadInto(path, out);
}

void ReadWholeFile(const std::string& path, ByteBuffer& out) {
    ReadInto(path, out);
}

bool ReadFileOnce(const std::string& path, ByteBuffer& out, FileState& state, FileWatch& watch) {
    return ReadOnce(path, out, watch, &state);
}

}  // namespace tovix::save

#include "fileage.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <limits>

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

std::int32_t PackDosDateTime(int year, int month, int day, int hour, int minute, int second) {
    if (year < 1980 || year > 2107) return -1;
    const std::uint32_t packed =
        (static_cast<std::uint32_t>(year - 1980) << 25) |
        (static_cast<std::uint32_t>(month) << 21) | (static_cast<std::uint32_t>(day) << 16) |
        (static_cast<std::uint32_t>(hour) << 11) | (static_cast<std::uint32_t>(minute) << 5) |
        static_cast<std::uint32_t>(second / 2);
    return static_cast<std::int32_t>(packed);
}

#ifdef _WIN32

std::int32_t FileAge(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -1;
    // FileTimeToLocalFileTime applies the offset in force now, not the one of the write time.
    FILETIME local;
    SYSTEMTIME st;
    if (!FileTimeToLocalFileTime(&data.ftLastWriteTime, &local)) return -1;
    if (!FileTimeToSystemTime(&local, &st)) return -1;
    return PackDosDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
}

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
    out.resize(expected + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == out.size()) out.resize(out.size() + out.size() / 2 + 65536);
        const DWORD want =
            static_cast<DWORD>(std::min<std::size_t>(out.size() - used, std::size_t{1} << 30));
        DWORD got = 0;
        if (!ReadFile(h, out.data() + used, want, &got, nullptr)) ThrowCannotOpen(path);
        if (got == 0) break;
        used += got;
    }
    out.resize(used);
}

#else

namespace {

// Seconds east of UTC in force at this moment.
long CurrentUtcOffset() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) return 0;
    return local.tm_gmtoff;
}

}  // namespace

std::int32_t FileAge(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    if (S_ISDIR(st.st_mode)) return -1;
    // The offset in force now, not the one at the time of the write: the same file keeps the same
    // age until the time zone or daylight-saving state changes.
    const long long local = static_cast<long long>(st.st_mtime) + CurrentUtcOffset();
    if (local < std::numeric_limits<std::time_t>::min() ||
        local > std::numeric_limits<std::time_t>::max()) {
        return -1;
    }
    const std::time_t t = static_cast<std::time_t>(local);
    std::tm tm{};
    if (!gmtime_r(&t, &tm)) return -1;
    return PackDosDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                           tm.tm_sec);
}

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

    // One byte more than the size, so that the end of an unchanged file is seen without a resize.
    out.resize(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 0) + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == out.size()) out.resize(out.size() + out.size() / 2 + 65536);
        const ssize_t got = ::read(fd, out.data() + used, out.size() - used);
        if (got < 0) {
            if (errno == EINTR) continue;
            ThrowCannotOpen(path);
        }
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
    }
    out.resize(used);
}

#endif

}  // namespace tovix::save

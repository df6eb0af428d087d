// SPDX-License-Identifier: GPL-3.0-or-later
#include "fileage.h"

#include <cstdio>
#include <ctime>
#include <limits>

#include "nativepath.h"
#include "winapi.h"

#ifndef _WIN32
#include <sys/stat.h>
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
    if (!GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &data)) return -1;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -1;
    // FileTimeToLocalFileTime applies the offset in force now, not the one of the write time.
    FILETIME local;
    SYSTEMTIME st;
    if (!FileTimeToLocalFileTime(&data.ftLastWriteTime, &local)) return -1;
    if (!FileTimeToSystemTime(&local, &st)) return -1;
    return PackDosDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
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

#endif

std::string LocalTimeText(std::int64_t nanosecondsSince1970) {
    // Whole seconds, rounded down also before 1970.
    std::int64_t seconds = nanosecondsSince1970 / 1000000000;
    if (nanosecondsSince1970 % 1000000000 < 0) --seconds;
    if (seconds < std::numeric_limits<std::time_t>::min() ||
        seconds > std::numeric_limits<std::time_t>::max()) {
        return {};
    }
    const auto t = static_cast<std::time_t>(seconds);
    std::tm tm{};
#ifdef _WIN32
    if (localtime_s(&tm, &t) != 0) return {};
#else
    if (!localtime_r(&t, &tm)) return {};
#endif
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

}  // namespace tovix::save

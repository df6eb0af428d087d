// SPDX-License-Identifier: GPL-3.0-or-later
#include "save/fileage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>

#include "support/tempdir.h"

namespace tovix::save {
namespace {

namespace fs = std::filesystem;

TEST(PackDosDateTime, PacksFieldsAndRejectsYearsOutside1980To2107) {
    // 2024-03-05 14:07:09 -> seconds stored halved (4).
    const std::int32_t packed = PackDosDateTime(2024, 3, 5, 14, 7, 9);
    EXPECT_EQ(packed, static_cast<std::int32_t>((44u << 25) | (3u << 21) | (5u << 16) |
                                                (14u << 11) | (7u << 5) | 4u));
    EXPECT_EQ(PackDosDateTime(2024, 3, 5, 14, 7, 8), packed) << "same two-second step";
    EXPECT_EQ(PackDosDateTime(1980, 1, 1, 0, 0, 0), (1 << 21) | (1 << 16));
    EXPECT_EQ(PackDosDateTime(1979, 12, 31, 23, 59, 59), -1);
    EXPECT_EQ(PackDosDateTime(2108, 1, 1, 0, 0, 0), -1);
    EXPECT_LT(PackDosDateTime(2107, 12, 31, 23, 59, 58), 0) << "years from 2044 on read negative";
}

// Sets a file's last-write time to the given local calendar time.
void SetLocalWriteTime(const std::string& path, int year, int month, int day, int hour, int min,
                       int sec) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = min;
    tm.tm_sec = sec;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    const auto sys = std::chrono::system_clock::from_time_t(t);
    const auto ftime = std::chrono::file_clock::from_sys(sys);
    fs::last_write_time(path, ftime);
}

TEST(FileAge, IsTheLocalWriteTimePacked) {
    tovix::testing::TempDir dir;
    const std::string file = dir.Write("a.eug", "x");
    // A date in winter: the current offset and the one at the time agree in most zones; in zones
    // with daylight saving now in force the hour may differ by one, so compare the date only.
    SetLocalWriteTime(file, 2021, 1, 15, 10, 30, 41);
    const std::int32_t age = FileAge(file);
    ASSERT_NE(age, -1);
    const auto date = static_cast<std::uint32_t>(age) >> 16;
    EXPECT_EQ(date, (41u << 9) | (1u << 5) | 15u);
    EXPECT_EQ((static_cast<std::uint32_t>(age) >> 5) & 63u, 30u);
    EXPECT_EQ(static_cast<std::uint32_t>(age) & 31u, 20u);
}

TEST(FileAge, IsMinusOneForNothingDirectoriesAndTimesBefore1980) {
    tovix::testing::TempDir dir;
    EXPECT_EQ(FileAge((dir.Path() / "missing.eug").string()), -1);
    EXPECT_EQ(FileAge(dir.Path().string()), -1);
    EXPECT_EQ(FileAge(""), -1);
    const std::string old = dir.Write("old.eug", "x");
    SetLocalWriteTime(old, 1975, 6, 1, 12, 0, 0);
    EXPECT_EQ(FileAge(old), -1);
}

}  // namespace
}  // namespace tovix::save

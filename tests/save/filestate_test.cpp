// SPDX-License-Identifier: GPL-3.0-or-later
#include "save/filestate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/tempdir.h"

namespace tovix::save {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::system_clock;

std::int64_t Nanoseconds(system_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// A read stands on its own only when the file's last write lay kSettledAfter before the read
// began; a time in the future is never settled, and a time in whole seconds counts as up to two
// seconds later.
TEST(SettledBefore, TakesTheLastChangeAndAllowsForCoarseTimes) {
    static_assert(kSettledAfter >= seconds(2));
    const system_clock::time_point began = system_clock::time_point(seconds(1'800'000'000)) +
                                           milliseconds(123);  // with a fraction of a second
    struct Case {
        const char* name;
        milliseconds written;  // before the read began; negative: after it
        milliseconds changed;
        bool settled;
    } const cases[] = {
        {"quiet for an hour", milliseconds(3'600'000), milliseconds(3'600'000), true},
        {"changed just long enough before", kSettledAfter, kSettledAfter, true},
        {"changed just too recently", kSettledAfter - milliseconds(1),
         kSettledAfter - milliseconds(1), false},
        {"a slow write that began 400 ms before", milliseconds(400), milliseconds(400), false},
        {"written long ago, its entry changed just now (renamed over the save)",
         milliseconds(3'600'000), milliseconds(10), true},
        {"written in the future", milliseconds(-5000), milliseconds(-5000), false},
        {"whole seconds, 3.123 s before", milliseconds(3123), milliseconds(3123), false},
        {"whole seconds, 4.123 s before", milliseconds(4123), milliseconds(4123), true},
    };
    for (const Case& c : cases) {
        FileState state;
        state.written = Nanoseconds(began - c.written);
        state.changed = Nanoseconds(began - c.changed);
        const bool whole = std::string_view(c.name).starts_with("whole seconds");
        EXPECT_EQ(state.written % 1'000'000'000 == 0, whole) << c.name;
        EXPECT_EQ(SettledBefore(state, began), c.settled) << c.name;
    }
}

// What the system's watch tells of a real file: a written file's state changes, a folder or
// nothing has none.
TEST(LookAtFile, TellsVersionsApartAndFindsNoFileInAFolder) {
    tovix::testing::TempDir dir;
    const std::string path = dir.Write("a.eug", "one");
    const std::optional<FileState> first = SystemFileWatch().Look(path);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size, 3u);
    dir.Write("a.eug", "three");
    const std::optional<FileState> second = LookAtFile(path);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(LookAtFile(path), second);
    EXPECT_FALSE(LookAtFile(dir.Path().string()));
    EXPECT_FALSE(LookAtFile((dir.Path() / "none").string()));
}

}  // namespace
}  // namespace tovix::save

// SPDX-License-Identifier: GPL-3.0-or-later
#include "save/filestate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "support/tempdir.h"

namespace tovix::save {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::system_clock;

std::int64_t Nanoseconds(system_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// A clock that runs only while it is slept on, and a file that a writer changes at a set time.
class ScriptedWatch final : public FileWatch {
public:
    system_clock::time_point Now() override { return now_; }
    void Sleep(milliseconds length) override {
        now_ += length;
        slept_ += length;
    }
    std::optional<FileState> Look(const std::string&) override {
        if (!changeAt_ || now_ < *changeAt_) return state_;
        FileState changed = state_;
        changed.size += 1;
        changed.written = Nanoseconds(*changeAt_);
        return changed;
    }

    system_clock::time_point now_ = system_clock::time_point(seconds(1'800'000'000)) +
                                    milliseconds(123);  // a time with a fraction of a second
    FileState state_;
    std::optional<system_clock::time_point> changeAt_;
    milliseconds slept_{0};
};

// A read stands once the file has been left alone for kQuietFor since its last write: a quiet
// file at once, a fresh one after the rest of that time if it stayed as read.
TEST(LeftAlone, WaitsUntilTheFileHasBeenLeftAloneLongEnough) {
    static_assert(kQuietFor >= milliseconds(150));
    struct Case {
        const char* name;
        milliseconds written;  // before now; negative: in the future
        std::optional<milliseconds> changeIn;
        bool left;
        milliseconds slept;
        bool wholeSeconds = false;  // a file system that keeps no fraction of a second
    } const cases[] = {
        {"quiet for an hour", milliseconds(3'600'000), {}, true, milliseconds(0)},
        {"quiet just long enough", kQuietFor, {}, true, milliseconds(0)},
        {"written 40 ms ago, then left alone",
         milliseconds(40),
         {},
         true,
         kQuietFor - milliseconds(40)},
        {"written 40 ms ago, written again", milliseconds(40), milliseconds(60), false,
         kQuietFor - milliseconds(40)},
        {"written again just after the wait", milliseconds(40), kQuietFor, true,
         kQuietFor - milliseconds(40)},
        {"written in the future", milliseconds(-5000), {}, true, kQuietFor},
        {"whole seconds, written within two", milliseconds(1123), {}, true, kQuietFor, true},
        {"whole seconds, quiet for three", milliseconds(3123), {}, true, milliseconds(0), true},
    };
    for (const Case& c : cases) {
        ScriptedWatch watch;
        watch.state_.size = 100;
        watch.state_.written = Nanoseconds(watch.now_ - c.written);
        if (c.wholeSeconds) {
            EXPECT_EQ(watch.state_.written % 1'000'000'000, 0) << c.name;
        } else {
            ASSERT_NE(watch.state_.written % 1'000'000'000, 0) << c.name;
        }
        watch.state_.changed = watch.state_.written;
        if (c.changeIn) watch.changeAt_ = watch.now_ + *c.changeIn;
        EXPECT_EQ(LeftAlone("save.eug", watch.state_, watch), c.left) << c.name;
        EXPECT_EQ(watch.slept_, c.slept) << c.name;
    }

    // The later of the last write and the last change counts (a file renamed over the save keeps
    // the time of its own last write).
    ScriptedWatch watch;
    watch.state_.written = Nanoseconds(watch.now_ - seconds(3600));
    watch.state_.changed = Nanoseconds(watch.now_ - milliseconds(10));
    EXPECT_TRUE(LeftAlone("save.eug", watch.state_, watch));
    EXPECT_EQ(watch.slept_, kQuietFor - milliseconds(10));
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

// SPDX-License-Identifier: GPL-3.0-or-later
// The watch on the save: a writer changes the save in steps, on a clock of the test's own, and
// the tests count the refreshes (the watch's signal, the window's rebuilds) and the boxes.
#include "app/savewatch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "save/error.h"
#include "support/savebuilder.h"
#include "support/tempdir.h"
#include "windowtest.h"

namespace tovix::app {
namespace {

using namespace std::chrono_literals;
using testing::CountryLines;
using testing::SaveWith;

// Runs the event loop until `done` or 10 s (a busy machine); the result of `done`.
bool RunEventsUntil(const std::function<bool()>& done) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 10'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return done();
}

// Runs the event loop for a while: long enough for the watch to look many times.
void RunEventsFor(int milliseconds) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// The test's clock, moved on only by the test; the watch looks every few milliseconds, so
// that it sees each step of the writer before the clock moves on. It reads the clock once at
// each look, which tells the test that it has looked.
struct TestClock {
    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
    int reads = 0;
    SaveWatch::Timing Timing() {
        SaveWatch::Timing timing;
        timing.lookEvery = 2ms;
        timing.now = [this] {
            ++reads;
            return now;
        };
        return timing;
    }
    // Runs the event loop until the watch has looked at least twice more (the first look may
    // have begun before the caller's last write); false after 10 s.
    bool LetItLook() {
        const int before = reads;
        return RunEventsUntil([&] { return reads >= before + 2; });
    }
};

// A save of one country whose treasury is `treasury`; each version has its own length, so that
// the file's state tells it from the one before however coarse the file system's clock.
std::string Version(int treasury) {
    return SaveWith({CountryLines{.tag = "ENG", .treasury = std::to_string(treasury)}}) +
           std::string(static_cast<std::size_t>(treasury % 97), '\n');
}

class SaveWatchTest : public ::testing::Test {
protected:
    SaveWatchTest() {
        save = dir.Write("saves/game.eug", Version(1));
        watch.SetTiming(clock.Timing());
        QObject::connect(&watch, &SaveWatch::Changed, [this] { ++changes; });
    }
    // The watch has looked at the save as it is now.
    void LetItLook() { ASSERT_TRUE(clock.LetItLook()); }

    testing::TempDir dir;
    std::string save;
    TestClock clock;
    SaveWatch watch;
    int changes = 0;
};

TEST_F(SaveWatchTest, AWriterThatPausesBetweenBurstsGivesOneChangeOnceLeftAlone) {
    watch.Watch(save);
    LetItLook();
    EXPECT_EQ(changes, 0) << "the save as it was when the watch began";

    // Three bursts half a second apart, then quiet.
    for (int burst = 2; burst <= 4; ++burst) {
        dir.Write("saves/game.eug", Version(burst * 10));
        LetItLook();
        clock.now += 500ms;
        LetItLook();
    }
    EXPECT_EQ(changes, 0) << "left alone for half a second only";
    clock.now += 499ms;
    LetItLook();
    EXPECT_EQ(changes, 0) << "left alone for 999 ms";
    clock.now += 1ms;
    EXPECT_TRUE(RunEventsUntil([&] { return changes == 1; }));

    // Nothing more while the save stays as it is, whatever the time.
    clock.now += 1h;
    LetItLook();
    EXPECT_EQ(changes, 1);

    // Another file in the save's folder is no change of the save.
    dir.Write("saves/other.eug", Version(5));
    LetItLook();
    clock.now += 2s;
    LetItLook();
    EXPECT_EQ(changes, 1);

    // The next save: one change more.
    dir.Write("saves/game.eug", Version(50));
    LetItLook();
    clock.now += 1s;
    EXPECT_TRUE(RunEventsUntil([&] { return changes == 2; }));

    // Stopped, it says nothing.
    watch.Stop();
    const int readsWhenStopped = clock.reads;
    dir.Write("saves/game.eug", Version(60));
    RunEventsFor(50);
    clock.now += 2s;
    RunEventsFor(50);
    EXPECT_EQ(clock.reads, readsWhenStopped) << "nothing runs";
    EXPECT_EQ(changes, 2);
}

TEST_F(SaveWatchTest, FollowsASaveReplacedByANewFileAndAFolderReplacedByANewOne) {
    namespace fs = std::filesystem;
    watch.Watch(save);
    // The game writes a new file and renames it over the save.
    const std::string written = dir.Write("saves/game.tmp", Version(20));
    fs::rename(fs::path(written), fs::path(save));
    LetItLook();
    clock.now += 1s;
    EXPECT_TRUE(RunEventsUntil([&] { return changes == 1; }));
    // The new file is the one followed now.
    dir.Write("saves/game.eug", Version(21));
    LetItLook();
    clock.now += 1s;
    EXPECT_TRUE(RunEventsUntil([&] { return changes == 2; }));

    // The save's folder renamed away (the save is gone), then a new folder with a save.
    fs::rename(dir.Path() / "saves", dir.Path() / "saves-old");
    LetItLook();
    clock.now += 1s;
    EXPECT_TRUE(RunEventsUntil([&] { return changes == 3; })) << "the save went away";
    dir.Write("saves/game.eug", Version(30));
    LetItLook();
    clock.now += 1s;
    EXPECT_TRUE(RunEventsUntil([&] { return changes == 4; }));
    // A write in the old folder is no change of the save; one in the new folder is.
    dir.Write("saves-old/game.eug", Version(31));
    LetItLook();
    clock.now += 1s;
    LetItLook();
    EXPECT_EQ(changes, 4);
    dir.Write("saves/game.eug", Version(32));
    LetItLook();
    clock.now += 1s;
    EXPECT_TRUE(RunEventsUntil([&] { return changes == 5; }));
}

#ifndef _WIN32
// Without its looks, the system's watch alone follows the save replaced by a new file.
TEST_F(SaveWatchTest, TheSystemsWatchIsTakenAgainOnTheNewFile) {
    SaveWatch::Timing timing = clock.Timing();
    timing.lookEvery = 1h;
    watch.SetTiming(timing);
    watch.Watch(save);
    for (int version = 2; version <= 3; ++version) {
        const std::string written = dir.Write("saves/game.tmp", Version(version));
        std::filesystem::rename(std::filesystem::path(written), std::filesystem::path(save));
        LetItLook();
        clock.now += 1s;  // the watch waits the rest on a timer of its own
        EXPECT_TRUE(RunEventsUntil([&] { return changes == version - 1; })) << version;
    }
    dir.Write("saves/game.eug", Version(4));
    LetItLook();
    clock.now += 1s;
    EXPECT_TRUE(RunEventsUntil([&] { return changes == 3; }));
}
#endif

TEST_F(SaveWatchTest, TheVersionReadCountsAndAFailedReadLeadsToNoOther) {
    watch.Watch(save);
    // The table was read from an older version than the save now on disk (a write after the
    // read): that is a change, once left alone.
    const std::optional<save::FileState> now = save::LookAtFile(save);
    save::FileState older = *now;
    older.size += 1;
    watch.Known(older);
    LetItLook();
    EXPECT_EQ(changes, 0);
    clock.now += 1s;
    EXPECT_TRUE(RunEventsUntil([&] { return changes == 1; }));

    // A read of it that failed tells the same older version again: no further change.
    watch.Known(older);
    clock.now += 5s;
    LetItLook();
    EXPECT_EQ(changes, 1);
}

// The window with the watch on the test's clock: its rebuilds are the points of the save's
// history, its boxes those of the scripted prompts.
class WatchedWindowTest : public WindowTest {
protected:
    WatchedWindowTest() : WindowTest(std::nullopt) {
        form->SetWatchTiming(clock.Timing());
        save = dir.Write("saves/game.eug", Version(1));
    }
    std::size_t Rebuilds() const { return form->Cycle().History().Saves().size(); }
    int Boxes() const {
        return static_cast<int>(prompts.messages.size() + prompts.errors.size() +
                                prompts.warnings.size());
    }
    // The writer saves the next version; the watch sees it, and the save is then left alone.
    void WriteAndLeave(const std::string& text) {
        dir.Write("saves/game.eug", text);
        ASSERT_TRUE(clock.LetItLook());
        clock.now += SaveWatch::kLeftAloneFor;
    }
    QString Treasury() const { return form->Model()->Text(0, 4); }

    TestClock clock;
    std::string save;
};

TEST_F(WatchedWindowTest, AChangedSaveRefreshesWhileTheProgramIsInactiveWithoutABox) {
    SetActive(true);
    Open(save);
    ASSERT_EQ(Rebuilds(), 1u);
    SetActive(false);  // the player is back in the game

    // The game saves in three bursts half a second apart: one rebuild.
    for (int burst = 2; burst <= 4; ++burst) {
        dir.Write("saves/game.eug", Version(burst));
        ASSERT_TRUE(clock.LetItLook());
        clock.now += 500ms;
    }
    ASSERT_TRUE(clock.LetItLook());
    EXPECT_EQ(Rebuilds(), 1u);
    clock.now += 500ms;
    EXPECT_TRUE(RunEventsUntil([&] { return Rebuilds() == 2; }));
    EXPECT_EQ(Treasury(), QStringLiteral("4"));
    RunEventsFor(50);
    clock.now += 1h;
    RunEventsFor(50);
    EXPECT_EQ(Rebuilds(), 2u) << "nothing more while the save stays as it is";

    // The game empties the save (or writes something that is no save): no box while the player
    // is away, the status panel says that the read failed, and the table stays.
    WriteAndLeave("");
    EXPECT_TRUE(RunEventsUntil([&] { return form->FileStatusText().contains("could not be"); }));
    RunEventsFor(50);
    EXPECT_EQ(Boxes(), 0);
    EXPECT_EQ(Treasury(), QStringLiteral("4"));
    clock.now += 1h;
    RunEventsFor(50);
    EXPECT_EQ(Boxes(), 0) << "a failed read leads to no other while the save stays as it is";

    // The player switches back: the save is read again, and the box comes now, once.
    SetActive(true);
    EXPECT_TRUE(RunEventsUntil([&] { return Boxes() == 1; }));
    RunEventsFor(50);
    EXPECT_EQ(prompts.messages, QStringList{QString::fromLatin1(
                                    save::kInvalidFileMessage.data(),
                                    static_cast<qsizetype>(save::kInvalidFileMessage.size()))});

    // A failure that has passed by the switch back shows no box.
    SetActive(false);
    WriteAndLeave("no save");
    EXPECT_TRUE(RunEventsUntil([&] { return form->FileStatusText().contains("could not be"); }));
    dir.Write("saves/game.eug", Version(7));
    SetActive(true);
    EXPECT_TRUE(RunEventsUntil([&] { return Treasury() == QStringLiteral("7"); }));
    RunEventsFor(50);
    EXPECT_EQ(Boxes(), 1);

    // While the program is active, a failure shows its box at once.
    WriteAndLeave("");
    EXPECT_TRUE(RunEventsUntil([&] { return Boxes() == 2; }));
}

TEST_F(WatchedWindowTest, AChangeSeenWhileABoxIsOpenRefreshesOnceAfterIt) {
    SetActive(true);
    Open(save);
    ASSERT_EQ(Rebuilds(), 1u);
    // A box of the program's own (here: a refresh of an emptied save) stays open while the game
    // saves twice; one refresh follows once it is closed.
    dir.Write("saves/game.eug", "");
    prompts.onShow = [&] {
        prompts.onShow = nullptr;
        for (int version : {8, 9}) {
            WriteAndLeave(Version(version));
            ASSERT_TRUE(clock.LetItLook());
        }
        EXPECT_EQ(Rebuilds(), 1u) << "no refresh inside the box";
    };
    Trigger("btnRefresh");
    EXPECT_EQ(Boxes(), 1);
    EXPECT_TRUE(RunEventsUntil([&] { return Rebuilds() == 2; }));
    EXPECT_EQ(Treasury(), QStringLiteral("9"));
    RunEventsFor(50);
    EXPECT_EQ(Rebuilds(), 2u);
    EXPECT_EQ(Boxes(), 1);
}

TEST_F(WatchedWindowTest, AutoRefreshOffStopsTheWatchAndOnTakesItUpAgain) {
    SetActive(true);
    Open(save);
    Trigger("btnAutorefresh");  // off
    dir.Write("saves/game.eug", Version(11));
    RunEventsFor(50);
    clock.now += 1h;
    RunEventsFor(50);
    EXPECT_EQ(Rebuilds(), 1u);
    Trigger("btnAutorefresh");  // on: the save changed meanwhile
    ASSERT_TRUE(clock.LetItLook());
    clock.now += SaveWatch::kLeftAloneFor;
    EXPECT_TRUE(RunEventsUntil([&] { return Rebuilds() == 2; }));
    EXPECT_EQ(Treasury(), QStringLiteral("11"));
    EXPECT_EQ(Boxes(), 0);
}

}  // namespace
}  // namespace tovix::app

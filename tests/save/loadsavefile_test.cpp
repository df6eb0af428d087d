// SPDX-License-Identifier: GPL-3.0-or-later
#include "save/loadsavefile.h"
#include "save/readfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <ostream>
#include <thread>
#include <utility>
#include <vector>

#include "save/fileage.h"
#include "save/nametable.h"
#include "support/loading.h"
#include "support/savebuilder.h"
#include "support/tempdir.h"
#include "support/throwmsg.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tovix::save {
namespace {

using testing::LoadAndScan;

class RecordingStore final : public SettingsStore {
public:
    std::string ReadString(std::string_view section, std::string_view name,
                           std::string_view defaultValue) override {
        const auto it = values.find(std::string(section) + "/" + std::string(name));
        return it == values.end() ? std::string(defaultValue) : it->second;
    }
    void WriteString(std::string_view section, std::string_view name,
                     std::string_view value) override {
        ++writes;
        values[std::string(section) + "/" + std::string(name)] = value;
    }
    std::map<std::string, std::string> values;
    int writes = 0;
};

TEST(NormaliseLines, MakesEveryLineEndCrLf) {
    struct Case {
        std::string_view name, in, out;
        bool hasLines;
    } const cases[] = {
        {"crlf kept", "a\r\nb\r\n", "a\r\nb\r\n", true},
        {"lone lf", "a\nb\n", "a\r\nb\r\n", true},
        {"lone cr", "a\rb", "a\r\nb\r\n", true},
        {"lf cr gives an empty line", "a\n\rb", "a\r\n\r\nb\r\n", true},
        {"cr cr lf gives an empty line", "a\r\r\nb", "a\r\n\r\nb\r\n", true},
        {"last line without end", "a\r\nb", "a\r\nb\r\n", true},
        {"lone line end", "\n", "\r\n", true},
        {"cut at nul", std::string_view("a\r\nb\0c\r\n", 9), "a\r\nb\r\n", true},
        {"empty", "", "", false},
        {"nul first", std::string_view("\0header = {\r\n", 13), "", false},
        {"crlf then lone cr inside", "a\r\nb\rc\r\n", "a\r\nb\r\nc\r\n", true},
    };
    for (const Case& c : cases) {
        std::string bytes(c.in);
        EXPECT_EQ(NormaliseLines(bytes), c.hasLines) << c.name;
        if (c.hasLines) {
            EXPECT_EQ(bytes, c.out) << c.name;
        }
        // The load's own buffer, with no room to spare (it must grow) and with room enough.
        for (const std::size_t spare : {std::size_t{0}, std::size_t{64}}) {
            ByteBuffer buffer;
            buffer.Reserve(c.in.size() + spare);
            buffer.Assign(c.in);
            EXPECT_EQ(NormaliseLines(buffer), c.hasLines) << c.name << ", spare " << spare;
            if (c.hasLines) {
                EXPECT_EQ(buffer.View(), c.out) << c.name << ", spare " << spare;
            }
        }
    }
}

TEST(HasSaveHeader, StripsControlsAndBlanksButMatchesExactly) {
    struct Case {
        std::string_view text;
        bool accepted;
    } const cases[] = {
        {"header = {\r\n", true},
        {"\theader = {   \r\nx", true},
        {"\x01\x1F header = {\x7F", false},  // 127 is not stripped
        {"\x01\x1F header = {\x20\x10", true},
        {"header={\r\n", false},
        {"Header = {\r\n", false},
        {"header  = {\r\n", false},
        {"\r\nheader = {\r\n", false},
        {"\xEF\xBB\xBFheader = {\r\n", false},
        {"header = {", true},
    };
    for (const Case& c : cases) EXPECT_EQ(HasSaveHeader(c.text), c.accepted) << c.text;
}

class LoadSaveFileTest : public ::testing::Test {
protected:
    bool Load(const std::string& path, std::int32_t* age = nullptr) {
        return LoadSaveFile(path, text, buffers, &store, age);
    }
    tovix::testing::TempDir dir;
    SaveText text;
    LoadBuffers buffers;
    RecordingStore store;
};

TEST_F(LoadSaveFileTest, AcceptsASaveAndStoresItsPath) {
    const std::string path = dir.Write("game.eug", "header = {\nversion = 1\n}");
    std::int32_t age = 0;
    ASSERT_TRUE(Load(path, &age));
    EXPECT_EQ(text.Remaining(), "header = {\r\nversion = 1\r\n}\r\n");
    EXPECT_NE(age, -1);
    EXPECT_EQ(store.values["TOVIX/LoadPath"], path);

    // Loading again rewrites the path although nothing changed.
    ASSERT_TRUE(Load(path));
    EXPECT_EQ(store.writes, 2);
}

TEST_F(LoadSaveFileTest, HeaderAloneWithoutLineEndIsASave) {
    ASSERT_TRUE(Load(dir.Write("h.eug", "header = {")));
    EXPECT_EQ(text.Remaining(), "header = {\r\n");
}

TEST_F(LoadSaveFileTest, RejectsWithoutChangingTextOrStoredPath) {
    const std::string good = dir.Write("good.eug", "header = {\r\n");
    ASSERT_TRUE(Load(good));
    const std::string before(text.Remaining());

    const std::string rejected[] = {
        "",
        (dir.Path() / "missing.eug").string(),
        dir.Path().string(),
        dir.Write("empty.eug", ""),
        dir.Write("nul.eug", std::string("\0header = {\r\n", 13)),
        dir.Write("bom.eug", "\xEF\xBB\xBFheader = {\r\n"),
        dir.Write("second.eug", "\r\nheader = {\r\n"),
        dir.Write("caps.eug", "Header = {\r\n"),
    };
    for (const std::string& path : rejected) {
        EXPECT_FALSE(Load(path)) << path;
        EXPECT_EQ(text.Remaining(), before) << path;
        EXPECT_EQ(store.values["TOVIX/LoadPath"], good) << path;
    }
    EXPECT_EQ(store.writes, 1);
}

TEST_F(LoadSaveFileTest, TextEndsAtTheFirstNul) {
    ASSERT_TRUE(Load(dir.Write("n.eug", std::string("header = {\r\na\0country = {\r\n", 27))));
    EXPECT_EQ(text.Remaining(), "header = {\r\na\r\n");
}

TEST_F(LoadSaveFileTest, WithoutAStoreNothingIsStored) {
    ASSERT_TRUE(LoadSaveFile(dir.Write("a.eug", "header = {\r\n"), text, buffers));
    EXPECT_TRUE(store.values.empty());
}

}  // namespace
}  // namespace tovix::save

namespace tovix::save {
namespace {

// What a load and a scan gave: the table or the error, and what they left behind.
struct Outcome {
    bool loaded = false;
    std::vector<TCountryRec> records;
    std::size_t skipped = 0;
    std::optional<GameDate> date;
    std::string error;
    std::string rest;  // of the save text after the scan
    std::int32_t age = -1;
    std::map<std::string, std::string> stored;

    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    return out << (o.loaded ? "loaded, " : "not loaded, ") << o.records.size() << " countries, "
               << o.skipped << " skipped, date " << (o.date ? GameDateText(*o.date) : "none")
               << ", error \"" << o.error << "\", " << o.rest.size() << " bytes left, age " << o.age
               << ", " << o.stored.size() << " stored";
}

// LoadAndScan against LoadSaveFile followed by ScanAllCountries, on files large enough to be read
// on two threads while they are scanned, with the scan's own rule breakers placed near the front
// (in the first chunk, which the scanning thread reads while the other starts) and near the back.
class LoadAndScanTest : public ::testing::Test {
protected:
    // Runs either way on `path`, starting from a text, buffers and a list that hold an earlier
    // save's.
    Outcome Run(const std::string& path, bool streamed) {
        Outcome o;
        SaveText text;
        text.Assign("header = {\r\nearlier\r\n");
        LoadBuffers buffers;
        RecordingStore store;
        CountryList countries;
        countries.Append(TCountryRec{});
        const ScanContext ctx{names, marks, progress};
        try {
            if (streamed) {
                const std::optional<ScanResult> result =
                    LoadAndScan(path, text, buffers, countries, ctx, &store, &o.age);
                o.loaded = result.has_value();
                if (result) {
                    o.skipped = result->skippedCountries;
                    o.date = result->date;
                }
            } else {
                if (LoadSaveFile(path, text, buffers, &store, &o.age)) {
                    const ScanResult result = ScanAllCountries(text, countries, ctx);
                    o.skipped = result.skippedCountries;
                    o.date = result.date;
                    o.loaded = true;
                }
            }
        } catch (const std::exception& e) {
            o.error = e.what();
        }
        // A load that gives no table leaves no records, whatever a scan had appended.
        if (!streamed && (!o.loaded || !o.error.empty())) countries.Clear();
        o.records = countries.Records();
        o.rest = text.Remaining();
        o.stored = store.values;
        return o;
    }

    void ExpectSame(const std::string& name, const std::string& bytes) {
        const std::string path = dir.Write(name + ".eug", bytes);
        const Outcome want = Run(path, false);
        const Outcome got = Run(path, true);
        EXPECT_EQ(got, want) << name;
        // The records themselves, so that a failure shows the first that differs.
        for (std::size_t i = 0; i < std::min(got.records.size(), want.records.size()); ++i) {
            ASSERT_EQ(got.records[i], want.records[i]) << name << ", country " << i;
        }
    }

    tovix::testing::TempDir dir;
    CountryNames names;
    NoTags marks;
    NullProgress progress;
};

// About 3 MB of countries, each with figures of its own.
std::string LargeSave(std::string_view eol = "\r\n") {
    std::vector<testing::CountryLines> countries;
    for (int i = 0; i < 12000; ++i) {
        testing::CountryLines c;
        c.tag =
            std::string{'T', static_cast<char>('A' + i / 26 % 26), static_cast<char>('A' + i % 26)};
        c.badboy = std::to_string(i);
        c.treasury = std::to_string(i) + ".25";
        countries.push_back(c);
    }
    return testing::SaveWith(countries, eol);
}

TEST_F(LoadAndScanTest, GivesWhatALoadAndAScanGive) {
    const std::string save = LargeSave();
    ASSERT_GT(save.size(), std::size_t{2} << 20);
    const std::size_t front = save.size() / 20;  // in the first chunk
    const std::size_t back = save.size() * 9 / 10;
    const auto with = [&](std::size_t at, std::string_view what) {
        std::string changed = save;
        changed.insert(save.find("country = {", at), what);
        return changed;
    };
    const auto replaced = [&](std::size_t at, std::string_view from, std::string_view to) {
        std::string changed = save;
        changed.replace(save.find(from, at), from.size(), to);
        return changed;
    };

    ExpectSame("plain", save);
    const std::string dated =
        "header = {\r\n\tdate = { year = 1650 month = june day = 9 }\r\n" + save.substr(12);
    ExpectSame("dated", dated);
    EXPECT_EQ(Run(dir.Write("dated.eug", dated), true).date, (GameDate{1650, 6, 9}));
    ExpectSame("lf line ends", LargeSave("\n"));
    ExpectSame("one lone lf at the back", replaced(back, "\r\n", "\n"));
    ExpectSame("one lone cr at the front", replaced(front, "\r\n", "\r"));
    ExpectSame("no line end at the end", save.substr(0, save.size() - 2));
    ExpectSame("nul at the front", with(front, std::string(1, '\0')));
    ExpectSame("nul at the back", with(back, std::string(1, '\0')));
    ExpectSame("malformed figure at the back", replaced(back, "badboy = ", "badboy = x"));
    ExpectSame("malformed figure at the front", replaced(front, "badboy = ", "badboy = x"));
    ExpectSame("block without technology", replaced(back, " technology = {", " tech = {"));
    ExpectSame("not a save", "head = {\r\n" + save);
    ExpectSame("a save that is only its header", "header = {\r\n" + std::string(3 << 20, ' '));
    ExpectSame("empty", "");
    const std::string nowhere = (dir.Path() / "nowhere.eug").string();
    EXPECT_EQ(Run(nowhere, true), Run(nowhere, false));
}

// A file is there when the system says so: a save or a name table whose time lies outside the
// years a DOS date holds (an archive that kept no times, a clock set wrong) loads, read plainly
// and as it arrives, and the version read is told by its state, whose time is the file's own.
TEST_F(LoadAndScanTest, ASaveOrNameTableIsThereWhateverItsTime) {
    namespace fs = std::filesystem;
    using std::chrono::seconds;
    const std::pair<const char*, std::int64_t> times[] = {
        {"1970-01-01 00:00 UTC", 0},
        {"1979-12-31 12:00 UTC", 315489600},
        {"2108-01-01 12:00 UTC", 4354862400},
        {"2200-01-01 00:00 UTC", 7258118400},
    };
    const std::string small = testing::SaveWith({{.tag = "AAA"}, {.tag = "BBB"}});
    const std::string large = LargeSave();
    for (const auto& [when, since1970] : times) {
        SCOPED_TRACE(when);
        const auto fileTime =
            std::chrono::file_clock::from_sys(std::chrono::sys_time<seconds>(seconds(since1970)));
        for (const std::string* save : {&small, &large}) {
            const std::string path = dir.Write("timeless.eug", *save);
            fs::last_write_time(path, fileTime);
            EXPECT_EQ(FileAge(path), -1) << "the DOS date cannot hold the time";
            const Outcome plain = Run(path, false);
            EXPECT_TRUE(plain.loaded) << plain.error;
            EXPECT_EQ(Run(path, true), plain);
            EXPECT_EQ(plain.records.size(), save == &small ? 2u : 12000u);
            EXPECT_EQ(plain.age, -1);

            LoadBuffers buffers;
            SaveText text;
            CountryList countries;
            FileState state;
            const ScanContext ctx{names, marks, progress};
            ASSERT_TRUE(
                PendingLoad(path, buffers).Scan(text, countries, ctx, nullptr, nullptr, &state));
            EXPECT_EQ(state.written, since1970 * 1'000'000'000);
        }
        const std::string table =
            dir.Write("config/text.csv", "MIN;Ming;x\r\nAAA;Alpha;x\r\nREB;Rebels;x\r\n");
        fs::last_write_time(table, fileTime);
        EXPECT_EQ(fs::path(FindNameTable((dir.Path() / "program" / "").string(),
                                         (dir.Path() / "timeless.eug").string())),
                  fs::path(table));
        CountryNames read;
        LoadCountryNames(table, read);
        EXPECT_EQ(std::string_view(read.Lookup("AAA")), "Alpha");
    }
}

// A writer that writes a save in steps at set times, and pauses between them, as a game may. Its
// clock stands still but while the load sleeps, so that how long the load itself takes (on a busy
// machine, or under Wine) does not count. The file, written just before the writer is made, gets
// the real time then as its last-write time, and the clock starts `since` after it. Each step sets
// the file's last-write time to its time on that clock.
class SimulatedWriter final : public FileWatch {
public:
    struct Step {
        std::chrono::milliseconds at;
        std::string text;
        // The last-write time it leaves, on the writer's clock, where that is not `at`: a write
        // call that began before the load is stamped with its start.
        std::optional<std::chrono::milliseconds> stamped = std::nullopt;
    };
    SimulatedWriter(const tovix::testing::TempDir& dir, std::string name, std::vector<Step> steps,
                    std::chrono::milliseconds since = std::chrono::milliseconds(0))
        : dir_(dir),
          name_(std::move(name)),
          steps_(std::move(steps)),
          start_(std::chrono::system_clock::now() + since) {
        const std::u8string file = (dir_.Path() / name_).u8string();
        testing::SetLastWrite(std::string(file.begin(), file.end()), start_ - since);
    }

    std::chrono::system_clock::time_point Now() override { return start_ + slept_; }
    void Sleep(std::chrono::milliseconds length) override {
        slept_ += length;
        for (; next_ < steps_.size() && steps_[next_].at <= slept_; ++next_) {
            const Step& step = steps_[next_];
            const std::string path = dir_.Write(name_, step.text);
            testing::SetLastWrite(path, start_ + step.stamped.value_or(step.at));
        }
    }
    std::optional<FileState> Look(const std::string& path) override { return LookAtFile(path); }
    std::chrono::milliseconds Slept() const { return slept_; }

private:
    const tovix::testing::TempDir& dir_;
    const std::string name_;
    const std::vector<Step> steps_;
    const std::chrono::system_clock::time_point start_;
    std::size_t next_ = 0;
    std::chrono::milliseconds slept_{0};
};

// A save is loaded once it has been left alone for kQuietFor; a file that is no save (the game
// has just emptied it) is read again before it is refused; one that keeps changing is "Cannot
// open file" after kReadForAtMost. A quiet file is read at once.
TEST_F(LoadAndScanTest, ASaveIsLoadedOnceItsWriterHasLeftItAlone) {
    using std::chrono::milliseconds;
    std::vector<testing::CountryLines> countries(40);
    for (std::size_t i = 0; i < countries.size(); ++i) countries[i].tag = "C" + std::to_string(i);
    const std::string save = testing::SaveWith(countries);
    // The first half of the same save: its first 20 countries, whole.
    const std::string half = save.substr(0, save.find("country = {", save.size() / 2));
    const std::string large = LargeSave();  // read while it is scanned
    const std::string largeHalf = large.substr(0, large.find("country = {", large.size() / 2));
    const std::string noSave = "head = {\r\n";
    std::vector<SimulatedWriter::Step> keepsWriting;
    for (int at = 100; at < 3000; at += 100) {
        keepsWriting.push_back({milliseconds(at), std::string(static_cast<std::size_t>(at), 'x')});
    }
    struct Case {
        const char* name;
        std::string first;  // the file, just written, when the load begins
        std::vector<SimulatedWriter::Step> later;
        std::size_t countries;  // 0: no table
        bool cannotOpen;
        std::chrono::milliseconds since{0};  // how long ago the file was written
    } const cases[] = {
        {"written at once", save, {}, 40, false},
        {"half, a pause of 100 ms, the rest", half, {{milliseconds(100), save}}, 40, false},
        {"half of a large save, a pause, the rest",
         largeHalf,
         {{milliseconds(120), large}},
         12000,
         false},
        {"emptied, then written",
         "",
         {{milliseconds(30), half}, {milliseconds(140), save}},
         40,
         false},
        {"no save, then a large save",
         noSave + std::string(3 << 20, ' '),
         {{milliseconds(100), large}},
         12000,
         false},
        // Just written: the game may be about to fill it.
        {"no save that stays so", noSave, {}, 0, true},
        {"empty that stays so", "", {}, 0, true},
        // Written long enough ago: what it is.
        {"no save, written 3 s before", noSave, {}, 0, false, milliseconds(3000)},
        {"empty, written 3 s before", "", {}, 0, false, milliseconds(3000)},
        {"no save, written 1.5 s before, that stays so", noSave, {}, 0, false, milliseconds(1500)},
        // Emptied by the game while its times still tell of the old save: the new one is read.
        {"emptied with its old times, then written",
         "",
         {{milliseconds(100), save}},
         40,
         false,
         milliseconds(3000)},
        {"no save with old times, then written",
         noSave,
         {{milliseconds(100), save}},
         40,
         false,
         milliseconds(3000)},
        {"written and written again", "", keepsWriting, 0, true},
    };
    for (const Case& c : cases) {
        const std::string path = dir.Write("written.eug", c.first);
        SimulatedWriter writer(dir, "written.eug", c.later, c.since);
        SaveText text;
        LoadBuffers buffers;
        buffers.watch = &writer;
        CountryList list;
        const ScanContext ctx{names, marks, progress};
        std::string error;
        std::optional<ScanResult> result;
        try {
            result = LoadAndScan(path, text, buffers, list, ctx);
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.cannotOpen ? "Cannot open file " + path : "") << c.name;
        EXPECT_EQ(result.has_value(), c.countries > 0) << c.name;
        EXPECT_EQ(list.Records().size(), c.countries) << c.name;
        EXPECT_LE(writer.Slept(), kReadForAtMost) << c.name;
    }

    // A quiet save costs no wait; the load of a refresh that finds the save unchanged reads the
    // same way as the first.
    const std::string path = dir.Write("quiet.eug", save);
    SimulatedWriter writer(dir, "quiet.eug", {}, std::chrono::hours(1));
    SaveText text;
    LoadBuffers buffers;
    buffers.watch = &writer;
    ASSERT_TRUE(LoadSaveFile(path, text, buffers));
    EXPECT_EQ(writer.Slept(), milliseconds(0));
    EXPECT_EQ(text.Remaining(), save);
}

// One slow write call that writes a save over in place leaves the file's size and times as they
// were when the call began, while the bytes change under a reader. A writer stopped inside such a
// write, which began a second before the load, leaves a mix of the old save and the new; it goes
// on while the load waits for its second read, which finds other bytes: the load reads again
// until two reads agree, and gives the new save whole. (A writer that stays stopped until after
// the second read leaves the same bytes for both: no reader can tell that.) A save quiet for
// kSettledAfter is read once, with no wait.
TEST_F(LoadAndScanTest, AWriterStoppedInsideOneWriteIsNotReadAsAWholeSave) {
    using std::chrono::milliseconds;
    const auto version = [](std::size_t count, int badboy) {
        std::vector<testing::CountryLines> countries(count);
        for (std::size_t i = 0; i < count; ++i) {
            countries[i].tag = "C" + std::to_string(i % 100);
            countries[i].badboy = std::to_string(badboy);
        }
        return testing::SaveWith(countries);
    };
    for (const std::size_t count : {std::size_t{40}, std::size_t{12000}}) {  // plain, streamed
        const std::string before = version(count, 1);
        const std::string after = version(count, 2);
        ASSERT_EQ(before.size(), after.size());
        const std::string mix = after.substr(0, after.size() / 2) + before.substr(after.size() / 2);
        for (const milliseconds resumesAfter : {milliseconds(20), kQuietFor - milliseconds(10)}) {
            const std::string path = dir.Write("written.eug", mix);
            // The clock starts a second after the write call began, which stamped the file.
            SimulatedWriter writer(dir, "written.eug", {{resumesAfter, after, milliseconds(-1000)}},
                                   milliseconds(1000));
            SaveText text;
            LoadBuffers buffers;
            buffers.watch = &writer;
            CountryList list;
            const ScanContext ctx{names, marks, progress};
            ASSERT_TRUE(LoadAndScan(path, text, buffers, list, ctx)) << count;
            ASSERT_EQ(list.Records().size(), count);
            EXPECT_TRUE(std::all_of(list.Records().begin(), list.Records().end(),
                                    [](const TCountryRec& rec) { return rec.BadBoy == 2; }))
                << count << " countries, resumed after " << resumesAfter.count() << " ms";
            EXPECT_GE(writer.Slept(), 2 * kQuietFor) << count;
        }

        // Quiet for kSettledAfter: one read.
        const std::string path = dir.Write("quiet.eug", after);
        SimulatedWriter writer(dir, "quiet.eug", {}, kSettledAfter);
        SaveText text;
        LoadBuffers buffers;
        buffers.watch = &writer;
        CountryList list;
        const ScanContext ctx{names, marks, progress};
        ASSERT_TRUE(LoadAndScan(path, text, buffers, list, ctx));
        EXPECT_EQ(list.Records().size(), count);
        EXPECT_EQ(writer.Slept(), milliseconds(0));
    }
}

#ifndef _WIN32
// A save that the game writes anew while it is loaded gives the table of one whole version, or
// "Cannot open file" while it keeps changing: never a mix of two versions, never a read beyond
// the file, never records without a table. A writer rewrites the save, a version of a size of
// its own each time, by truncating and writing, by writing over it in place and then cutting or
// growing it to size, and by renaming a new file over it, now and then leaving it alone for
// longer than kQuietFor; loads, streamed and plain, run against it meanwhile.
//
// A writer held up halfway through a write for longer than kQuietFor leaves a file that looks
// finished, which no check of its size and times can tell from one that
// is: a load may then give a short table, no save or a scan error (a mix, for the in-place
// writer). On a busy machine the writer is held up now and then, so it measures each of its
// writes, and such outcomes pass only for a load that overlapped a write that took long enough
// for that; every other load must give one whole version or "Cannot open file".
TEST_F(LoadAndScanTest, ASaveWrittenWhileItIsLoadedGivesOneWholeVersion) {
    using Clock = std::chrono::steady_clock;
    // Well below kQuietFor.
    constexpr auto kSlowWrite = std::chrono::milliseconds(10);
    const std::size_t counts[3] = {12000, 9000, 14000};
    std::string versions[3];
    for (int v = 0; v < 3; ++v) {
        std::vector<testing::CountryLines> countries(counts[v]);
        for (testing::CountryLines& c : countries) {
            c.tag = "SWE";
            c.badboy = std::to_string(v + 1);
        }
        versions[v] = testing::SaveWith(countries);
    }
    const std::string path = dir.Write("save.eug", versions[0]);
    const std::string fresh = path + ".new";

    std::vector<std::pair<Clock::time_point, Clock::time_point>> slowWrites;  // the writer's
    std::atomic<bool> done{false};
    std::thread writer([&] {
        const auto writeAll = [](int fd, const std::string& text) {
            return ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        };
        for (int round = 0; round < 27; ++round) {
            const std::string& text = versions[round % 3];
            const auto start = Clock::now();
            bool ok = true;
            switch (round / 3 % 3) {
                case 0: {  // emptied, then written
                    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
                    ok = fd >= 0 && writeAll(fd, text) && ::close(fd) == 0;
                    break;
                }
                case 1: {  // written over, then cut or grown to size
                    const int fd = ::open(path.c_str(), O_WRONLY);
                    ok = fd >= 0 && writeAll(fd, text) &&
                         ::ftruncate(fd, static_cast<off_t>(text.size())) == 0 && ::close(fd) == 0;
                    break;
                }
                default: {  // a new file renamed over the save
                    const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                    ok = fd >= 0 && writeAll(fd, text) && ::close(fd) == 0 &&
                         ::rename(fresh.c_str(), path.c_str()) == 0;
                    break;
                }
            }
            const auto end = Clock::now();
            if (!ok) ADD_FAILURE() << "write failed in round " << round;
            if (end - start >= kSlowWrite) slowWrites.emplace_back(start, end);
            // Now and then long enough for a load to find the save left alone.
            std::this_thread::sleep_for(round % 3 == 2 ? kQuietFor + std::chrono::milliseconds(100)
                                                       : std::chrono::milliseconds(20));
        }
        done = true;
    });

    struct Load {
        Clock::time_point start, end;
        Outcome outcome;
    };
    std::vector<Load> loads;
    for (int load = 0; !done; ++load) {
        const auto start = Clock::now();
        Outcome o = Run(path, load % 2 == 0);
        loads.push_back({start, Clock::now(), std::move(o)});
    }
    writer.join();  // every write that a load overlapped has been measured

    int whole = 0, changing = 0, excused = 0;
    for (std::size_t load = 0; load < loads.size(); ++load) {
        const Outcome& o = loads[load].outcome;
        // Whatever happened, records come only with a table.
        EXPECT_TRUE(o.loaded || o.records.empty()) << "load " << load << ": " << o;
        EXPECT_TRUE(!o.loaded || o.error.empty()) << "load " << load << ": " << o;
        if (o.error == "Cannot open file " + path) {
            ++changing;
            continue;
        }
        bool oneWholeVersion = false;
        if (o.loaded && !o.records.empty()) {
            const std::int32_t badboy = o.records.front().BadBoy;
            const bool oneVersion =
                std::all_of(o.records.begin(), o.records.end(),
                            [&](const TCountryRec& rec) { return rec.BadBoy == badboy; });
            for (int v = 0; v < 3; ++v) {
                oneWholeVersion |= oneVersion && badboy == v + 1 && o.records.size() == counts[v];
            }
        }
        if (oneWholeVersion) {
            ++whole;
            continue;
        }
        const bool overlappedASlowWrite =
            std::any_of(slowWrites.begin(), slowWrites.end(), [&](const auto& w) {
                return w.first < loads[load].end && loads[load].start < w.second;
            });
        EXPECT_TRUE(overlappedASlowWrite) << "load " << load << ": " << o;
        ++excused;
    }
    std::cout << whole << " whole tables, " << changing << " still changing, " << excused
              << " excused by a held-up writer\n";
    EXPECT_GT(whole, 0);
}
#endif

}  // namespace
}  // namespace tovix::save

namespace tovix::save {
namespace {

// A save's bytes in memory load as the same bytes in a file do.
TEST(LoadSaveBytes, GivesWhatLoadingTheFileGives) {
    tovix::testing::TempDir dir;
    const std::string_view cases[] = {
        "header = {\r\n\tdate = 1\r\n}\r\n",
        "header = {\n}\ncountry = {\n}",
        "header = {\n}\ncountry = {\n\tname = \"{\"",
        "  header = {  \r}\r",
        std::string_view("header = {\r\n}\r\n\0country = {\r\n", 28),
        std::string_view("header = {\r\n}\r\n\0\0\0", 17),
        "not a save\r\n",
        "",
        std::string_view("\0header = {\r\n", 13),
    };
    for (const std::string_view bytes : cases) {
        SaveText fromFile;
        SaveText fromBytes;
        fromBytes.Assign("before");
        LoadBuffers buffers;
        TextEnd fileEnd;
        TextEnd bytesEnd;
        const bool fileLoaded = LoadSaveFile(dir.Write("s.eug", bytes), fromFile, buffers, nullptr,
                                             nullptr, nullptr, &fileEnd);
        const bool bytesLoaded = LoadSaveBytes(bytes, fromBytes, buffers, &bytesEnd);
        EXPECT_EQ(bytesLoaded, fileLoaded) << bytes;
        EXPECT_EQ(fromBytes.Whole(), fileLoaded ? fromFile.Whole() : "before") << bytes;
        EXPECT_EQ(bytesEnd, fileEnd) << bytes;
    }
}

}  // namespace
}  // namespace tovix::save

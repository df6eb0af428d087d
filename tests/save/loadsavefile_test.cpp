// SPDX-License-Identifier: GPL-3.0-or-later
#include "save/loadsavefile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <map>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

#include "support/savebuilder.h"
#include "support/tempdir.h"
#include "support/throwmsg.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tovix::save {
namespace {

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
        if (c.hasLines) EXPECT_EQ(bytes, c.out) << c.name;
        // The load's own buffer, with no room to spare (it must grow) and with room enough.
        for (const std::size_t spare : {std::size_t{0}, std::size_t{64}}) {
            ByteBuffer buffer;
            buffer.Reserve(c.in.size() + spare);
            buffer.Assign(c.in);
            EXPECT_EQ(NormaliseLines(buffer), c.hasLines) << c.name << ", spare " << spare;
            if (c.hasLines) EXPECT_EQ(buffer.View(), c.out) << c.name << ", spare " << spare;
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
        (dir.path() / "missing.eug").string(),
        dir.path().string(),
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
    std::string error;
    std::string rest;  // of the save text after the scan
    std::int32_t age = -1;
    std::map<std::string, std::string> stored;

    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    return out << (o.loaded ? "loaded, " : "not loaded, ") << o.records.size() << " countries, "
               << o.skipped << " skipped, error \"" << o.error << "\", " << o.rest.size()
               << " bytes left, age " << o.age << ", " << o.stored.size() << " stored";
}

// LoadAndScan against LoadSaveFile followed by ScanAllCountries, on files large enough to be read
// on two threads while they are scanned, with the scan's own rule breakers placed near the front
// (in the first chunk, which the scanning thread reads while the other starts) and near the back.
class LoadAndScanTest : public ::testing::Test {
protected:
    // Runs either way on `path`, starting from a text and buffers that hold an earlier save.
    Outcome Run(const std::string& path, bool streamed) {
        Outcome o;
        SaveText text;
        text.Assign("header = {\r\nearlier\r\n");
        LoadBuffers buffers;
        RecordingStore store;
        CountryList countries;
        const ScanContext ctx{names, marks, progress};
        try {
            if (streamed) {
                const std::optional<ScanResult> result =
                    LoadAndScan(path, text, buffers, countries, ctx, &store, &o.age);
                o.loaded = result.has_value();
                if (result) o.skipped = result->skippedCountries;
            } else {
                // As LoadAndScan: no result when the scan fails.
                if (LoadSaveFile(path, text, buffers, &store, &o.age)) {
                    o.skipped = ScanAllCountries(text, countries, ctx).skippedCountries;
                    o.loaded = true;
                }
            }
        } catch (const std::exception& e) {
            o.error = e.what();
        }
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
    const std::string nowhere = (dir.path() / "nowhere.eug").string();
    EXPECT_EQ(Run(nowhere, true), Run(nowhere, false));
}

#ifndef _WIN32
// A save that the game writes anew while it is read and scanned gives the table of one version or
// the other, never a table made of both. The writer pauses longer than the settling time between
// saves, as the game does. A table may still come out short, or the file as no save when it was
// read empty: a writer held up halfway through a write for longer than the settling time cannot
// be told from one that is done by the file's size and times, for a plain read as for this one,
// and with the load's two threads busy beside it on a machine of two processors, the writer is
// held up now and then.
TEST_F(LoadAndScanTest, ASaveRewrittenWhileItIsScannedGivesOneVersion) {
    std::string versions[2];
    for (int v = 0; v < 2; ++v) {
        std::vector<testing::CountryLines> countries(12000);
        for (testing::CountryLines& c : countries) {
            c.tag = "SWE";
            c.badboy = std::to_string(v + 1);
        }
        versions[v] = testing::SaveWith(countries);
    }
    const std::string path = dir.Write("save.eug", versions[0]);

    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int round = 0; round < 30; ++round) {
            const std::string& text = versions[round % 2];
            const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
            if (fd < 0) continue;
            if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
                ADD_FAILURE() << "write failed";
            }
            ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        done = true;
    });
    int tables = 0;
    for (bool wrong = false; !done && !wrong;) {
        const Outcome o = Run(path, true);
        if (!o.error.empty()) {
            EXPECT_EQ(o.error, "Cannot open file " + path);
            continue;
        }
        // A table that stands is of one version.
        const bool oneVersion = std::all_of(
            o.records.begin(), o.records.end(),
            [&](const TCountryRec& rec) { return rec.BadBoy == o.records.front().BadBoy; });
        wrong = o.records.size() > 12000u || !oneVersion;
        EXPECT_FALSE(wrong) << "a table of " << o.records.size() << " countries"
                            << (oneVersion ? "" : " from two versions");
        ++tables;
    }
    writer.join();
    std::cout << tables << " tables\n";
}
#endif

}  // namespace
}  // namespace tovix::save

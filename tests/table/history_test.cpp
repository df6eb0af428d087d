// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/history.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "save/error.h"
#include "support/savebuilder.h"
#include "support/tempdir.h"

namespace tovix::table {
namespace {

// A save of `countries` whose header dates it `date` ("" for a header without a date).
std::string Save(const std::string& date, const std::vector<testing::CountryLines>& countries) {
    std::string text = testing::SaveWith(countries);
    // Byte 12 is a fixed offset into what SaveWith returns, so a change to the start of that text
    // would move the date line. The date's fields go in as given, which lets the tests write them
    // in any order.
    if (!date.empty()) text.insert(12, "\tdate = { " + date + " }\r\n");
    return text;
}

// Only SWE's treasury varies, so two saves of one date with different one-digit treasuries have
// the same size and differ in a single byte.
std::vector<testing::CountryLines> Treasury(const std::string& treasury) {
    return {{.tag = "SWE", .treasury = treasury}, {.tag = "DAN"}};
}

class HistoryTest : public ::testing::Test {
protected:
    // The key is in lower case while the saves write SWE: the name found for SWE below shows that
    // case is ignored. DAN has no entry and so gets an empty name.
    HistoryTest() { names.Append("swe=Sverige"); }

    // Writes a file that was last written `hoursAgo` hours ago.
    std::string Write(const std::string& name, const std::string& text, int hoursAgo) {
        const std::string path = dir.Write(name, text);
        // The time is set after the file is written, since writing would set it to now. A larger
        // hoursAgo means an older file.
        std::filesystem::last_write_time(
            path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(hoursAgo));
        return path;
    }

    History Read(const std::vector<std::string>& paths) {
        return History::Read(paths, names, progress);
    }

    static std::vector<std::string> Shown(const History& history) {
        std::vector<std::string> shown;
        for (const HistorySave& save : history.Saves()) shown.push_back(save.shown);
        return shown;
    }

    testing::TempDir dir;
    save::CountryNames names;
    save::NullProgress progress;
};

TEST_F(HistoryTest, OrdersByGameDateThenByFileTime) {
    // Given in no order, with file times that contradict the game's days.
    const std::string a =
        Write("a.eug", Save("year = 1650 month = march day = 2", Treasury("3")), 1);
    const std::string b = Write("b.eug", Save("day = 1 month = 1 year = 1700", Treasury("4")), 9);
    const std::string c = Write("c.eug", Save("year = 1650 month = 3 day = 2", Treasury("2")), 5);
    const std::string d = Write("d.eug", Save("year = 1444 month = 11 day = 11", Treasury("1")), 2);
    const History history = Read({a, b, c, d});
    EXPECT_EQ(history.Order(), HistoryOrder::GameDate);
    // c.eug and a.eug share 2 March 1650, one with month = 3 and the other with month = march, so
    // their file times decide: five hours ago goes before one hour ago. b.eug is the oldest file,
    // yet its game date puts it last.
    EXPECT_EQ(Shown(history), (std::vector<std::string>{"d.eug", "c.eug", "a.eug", "b.eug"}));
    ASSERT_EQ(history.Saves().size(), 4u);
    EXPECT_EQ(save::GameDateText(*history.Saves()[0].gameDate), "1444-11-11");
    EXPECT_TRUE(history.Failures().empty());
    EXPECT_TRUE(history.Duplicates().empty());

    // Each save keeps its own countries, names and figures.
    const HistorySave& last = history.Saves()[3];
    ASSERT_EQ(last.countries.size(), 2u);
    EXPECT_EQ(last.countries[0].tag, "SWE");
    EXPECT_EQ(last.countries[0].name, "Sverige");
    EXPECT_EQ(last.countries[1].name, "");
    // Only the treasury of 4 was chosen by this test; the other figures are what SaveWith writes
    // by default.
    const save::TCountryRec rec = last.countries[0].Record();
    EXPECT_EQ(rec.Treasury, 4);
    EXPECT_EQ(rec.BadBoy, 3);
    EXPECT_EQ(rec.Income, 15.25);
    EXPECT_EQ(rec.Stability, -1);
    EXPECT_EQ(rec.Infra, 3);
}

TEST_F(HistoryTest, OneSaveWithoutAGameDateOrdersAllByFileTime) {
    const std::string a = Write("a.eug", Save("year = 1650 month = 3 day = 2", Treasury("1")), 1);
    const std::string b = Write("b.eug", Save("", Treasury("2")), 3);
    const std::string c = Write("c.eug", Save("year = 1600 month = 3 day = 2", Treasury("3")), 2);
    const History history = Read({a, b, c});
    EXPECT_EQ(history.Order(), HistoryOrder::FileTime);
    // The file times, 3, 2 and 1 hours ago, give b, c, a. An undated save has no place among game
    // days, so a single one switches the order of the whole history; the others still keep their
    // game dates.
    EXPECT_EQ(Shown(history), (std::vector<std::string>{"b.eug", "c.eug", "a.eug"}));
    EXPECT_FALSE(history.Saves()[0].gameDate.has_value());
    EXPECT_TRUE(history.Saves()[1].gameDate.has_value());
    EXPECT_LT(history.Saves()[0].fileTime, history.Saves()[1].fileTime);
}

TEST_F(HistoryTest, TheSameSaveIsOnePoint) {
    const std::string text = Save("year = 1650 month = 3 day = 2", Treasury("1"));
    const std::string a = Write("a.eug", text, 3);
    const std::string copy = Write("copy.eug", text, 1);  // the same bytes, a later time
    // The same size and day, other bytes: another save.
    const std::string other =
        Write("other.eug", Save("year = 1650 month = 3 day = 2", Treasury("2")), 2);
    // Another spelling of a.eug's path, so comparing the path strings alone would not find this
    // repeat.
    const std::string again = (dir.Path() / "." / "a.eug").string();
    const History history = Read({a, copy, other, again, a});
    EXPECT_EQ(Shown(history), (std::vector<std::string>{"a.eug", "other.eug"}));
    // The three repeats are listed in the order in which they were given, and a.eug, the first
    // path read, is the one that stands for them.
    ASSERT_EQ(history.Duplicates().size(), 3u);
    EXPECT_EQ(history.Duplicates()[0].path, copy);
    EXPECT_EQ(history.Duplicates()[0].sameAs, a);
    EXPECT_EQ(history.Duplicates()[1].path, again);
    EXPECT_EQ(history.Duplicates()[2].path, a);
}

TEST_F(HistoryTest, ASaveThatFailsIsListedAndTheOthersStand) {
    const std::string good =
        Write("good.eug", Save("year = 1650 month = 3 day = 2", Treasury("1")), 2);
    const std::string missing = (dir.Path() / "missing.eug").string();
    const std::string notASave = Write("notes.eug", "shopping list\r\n", 1);
    // This save fails on its figure and also has no date. The order is still GameDate below, so a
    // failed save has no say in that choice.
    const std::string broken = Write("broken.eug", Save("", {{.tag = "SWE", .badboy = "x"}}), 1);
    const std::string later =
        Write("later.eug", Save("year = 1651 month = 3 day = 2", Treasury("2")), 1);
    const History history = Read({missing, good, broken, notASave, later});
    EXPECT_EQ(Shown(history), (std::vector<std::string>{"good.eug", "later.eug"}));
    EXPECT_EQ(history.Order(), HistoryOrder::GameDate);
    // Failures follow the order of the given paths. Their error flag is true for the figure that
    // cannot be read, and false for the missing file and for the one that is no save.
    ASSERT_EQ(history.Failures().size(), 3u);
    EXPECT_EQ(history.Failures()[0].path, missing);
    EXPECT_EQ(history.Failures()[0].message, save::kInvalidFileMessage);
    EXPECT_FALSE(history.Failures()[0].error);
    EXPECT_EQ(history.Failures()[1].path, broken);
    EXPECT_EQ(history.Failures()[1].message, "'' is not a valid integer value");
    EXPECT_TRUE(history.Failures()[1].error);
    EXPECT_EQ(history.Failures()[2].path, notASave);
    EXPECT_FALSE(history.Failures()[2].error);
}

TEST_F(HistoryTest, TablesReadElsewhereJoinInTheirPlace) {
    // Two versions of one save, as the viewer's refreshes read them, and a save read by Read.
    const std::string path = (dir.Path() / "campaign.eug").string();
    save::CountryList countries;
    countries.Append(save::TCountryRec{.Tag = "SWE", .Name = "Sverige", .Treasury = 7});
    History history;
    save::ScanResult scan{.skippedCountries = 2, .date = save::GameDate{1652, 1, 1}, .end = {}};
    // The later version goes in first, so the order below must come from Add placing saves by
    // date, not from the order of the calls.
    history.Add(SaveOfTable(path, countries, scan, 20, "version two"));
    scan.date = save::GameDate{1650, 1, 1};
    history.Add(SaveOfTable(path, countries, scan, 10, "version one"));
    const std::string older =
        Write("older.eug", Save("year = 1651 month = 3 day = 2", Treasury("1")), 2);
    const History read = Read({older});
    ASSERT_EQ(read.Saves().size(), 1u);
    EXPECT_FALSE(history.SameSave(read.Saves()[0]));
    history.Add(read.Saves()[0]);
    // Only the text matches a stored save here, and that is enough. The next check turns it round:
    // path, countries and time match, but one letter of the text differs.
    EXPECT_TRUE(history.SameSave(SaveOfTable("elsewhere", {}, {}, 0, "version one")));
    EXPECT_FALSE(history.SameSave(SaveOfTable(path, countries, scan, 10, "version One")));

    // Versions of one path share its name.
    EXPECT_EQ(Shown(history),
              (std::vector<std::string>{"campaign.eug", "older.eug", "campaign.eug"}));
    const HistorySave& first = history.Saves()[0];
    EXPECT_EQ(first.fileTime, 10);
    EXPECT_EQ(first.skippedCountries, 2u);
    ASSERT_EQ(first.countries.size(), 1u);
    EXPECT_EQ(first.countries[0].tag, "SWE");
    EXPECT_EQ(first.countries[0].name, "Sverige");
    EXPECT_EQ(first.countries[0].Record().Treasury, 7);
}

TEST(ShownNames, TakeAsManyFoldersAsTellThePathsApart) {
    EXPECT_EQ(ShownNames({"saves/a.eug", "/games/b.eug", "c.eug"}),
              (std::vector<std::string>{"a.eug", "b.eug", "c.eug"}));
    // A path takes folders from its end until no other looks the same. The first two both end in
    // one/autosave.eug and need two folders, two/autosave.eug needs one, and the bare autosave.eug
    // has none to take. b.eug is unique by its file name.
    EXPECT_EQ(ShownNames({"x/one/autosave.eug", "y/one/autosave.eug", "two/autosave.eug",
                          "autosave.eug", "one/b.eug"}),
              (std::vector<std::string>{"x/one/autosave.eug", "y/one/autosave.eug",
                                        "two/autosave.eug", "autosave.eug", "b.eug"}));
    // Equal paths cannot be told apart, so they come out whole, with the leading slash. The third
    // stops at h, where it differs from them, and keeps its double slash.
    EXPECT_EQ(ShownNames({"/g/a.eug", "/g/a.eug", "/h//a.eug"}),
              (std::vector<std::string>{"/g/a.eug", "/g/a.eug", "h//a.eug"}));
    EXPECT_TRUE(ShownNames({}).empty());
}

}  // namespace
}  // namespace tovix::table

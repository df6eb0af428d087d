// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/historychart.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "save/countryrec.h"

namespace tovix::table {
namespace {

const int kTreasury = save::ColumnIndex(save::Column::Treasury);
const std::size_t kTreasuryFigure = 1;  // BB, Treasury, ...

// A save of the given year whose countries have these treasuries.
HistorySave SaveOf(int year, const std::vector<std::pair<std::string, double>>& treasuries) {
    HistorySave save;
    save.path = "s" + std::to_string(year) + ".eug";
    save.gameDate = save::GameDate{year, 1, 1};
    save.textHash = static_cast<std::size_t>(year);
    for (const auto& [tag, treasury] : treasuries) {
        HistoryCountry country;
        country.tag = tag;
        country.name = "Name of " + tag + " " + std::to_string(year);
        country.figures[kTreasuryFigure] = treasury;
        save.countries.push_back(std::move(country));
    }
    return save;
}

class Tags final : public save::TagSet {
public:
    explicit Tags(std::set<std::string> tags) : tags_(std::move(tags)) {}
    bool Contains(std::string_view tag) const override { return tags_.count(std::string(tag)); }

private:
    std::set<std::string> tags_;
};

std::vector<std::string> TagsOf(const std::vector<HistorySeries>& series) {
    std::vector<std::string> tags;
    for (const HistorySeries& s : series) tags.push_back(s.tag);
    return tags;
}

class ChartSeriesTest : public ::testing::Test {
protected:
    ChartSeriesTest() {
        // Given out of order: the history orders them by date. AAA is gone by 1660; GGG is new.
        history.Add(SaveOf(1660, {{"BBB", 10},
                                  {"CCC", 70},
                                  {"DDD", 40},
                                  {"EEE", 50},
                                  {"FFF", 60},
                                  {"GGG", 5},
                                  {"HHH", 20}}));
        history.Add(SaveOf(1650, {{"AAA", 900}, {"BBB", 80}, {"CCC", 1}, {"BBB", 999}}));
    }
    History history;
};

TEST_F(ChartSeriesTest, WithoutMarksTheFiveHighestInTheLatestSave) {
    const std::vector<HistorySeries> series = ChartSeries(history, kTreasury, save::NoTags());
    EXPECT_EQ(TagsOf(series), (std::vector<std::string>{"CCC", "FFF", "EEE", "DDD", "HHH"}));
    // Each country's points in the order of the saves, its name the latest save's.
    const HistorySeries& ccc = series[0];
    EXPECT_EQ(ccc.name, "Name of CCC 1660");
    ASSERT_EQ(ccc.points.size(), 2u);
    EXPECT_EQ(ccc.points[0].save, 0u);
    EXPECT_EQ(ccc.points[0].value, 1);
    EXPECT_EQ(ccc.points[1].save, 1u);
    EXPECT_EQ(ccc.points[1].value, 70);
}

TEST_F(ChartSeriesTest, MarkedCountriesWhateverTheirFigures) {
    // A marked country the latest save lacks still has its line, after the others.
    const Tags marked({"AAA", "GGG", "BBB", "XXX"});
    const std::vector<HistorySeries> series = ChartSeries(history, kTreasury, marked);
    EXPECT_EQ(TagsOf(series), (std::vector<std::string>{"BBB", "GGG", "AAA"}));
    // A tag listed twice in a save is its first country.
    ASSERT_EQ(series[0].points.size(), 2u);
    EXPECT_EQ(series[0].points[0].value, 80);
    EXPECT_EQ(series[2].name, "Name of AAA 1650");
    ASSERT_EQ(series[2].points.size(), 1u);
}

TEST(ChartSeries, AShareAsAPercentage) {
    History history;
    HistorySave save = SaveOf(1650, {{"SWE", 1}});
    save.countries[0].figures[3] = 0.025;  // Inflation
    history.Add(save);
    const auto series =
        ChartSeries(history, save::ColumnIndex(save::Column::Inflation), save::NoTags());
    ASSERT_EQ(series.size(), 1u);
    EXPECT_DOUBLE_EQ(series[0].points[0].value, 2.5);
}

TEST_F(ChartSeriesTest, NothingForAColumnWithoutFigures) {
    EXPECT_TRUE(ChartSeries(history, save::ColumnIndex(save::Column::Tag), save::NoTags()).empty());
    EXPECT_TRUE(ChartSeries(History(), kTreasury, save::NoTags()).empty());
}

TEST(ChartTime, GameDaysAndFileSeconds) {
    EXPECT_EQ(DayNumber({1, 1, 1}), 0);
    EXPECT_EQ(DayNumber({1650, 3, 2}), 602345);
    EXPECT_EQ(DayNumber({1651, 3, 2}) - DayNumber({1650, 3, 2}), 365);
    for (const save::GameDate date : {save::GameDate{1, 1, 1}, save::GameDate{1600, 2, 29},
                                      save::GameDate{1821, 12, 31}, save::GameDate{9999, 12, 31}}) {
        EXPECT_EQ(DateOfDay(static_cast<long long>(DayNumber(date))), date);
    }
    HistorySave save;
    save.fileTime = 1'500'000'000'250'000'000;
    EXPECT_DOUBLE_EQ(ChartTime(save, HistoryOrder::FileTime), 1.5e9 + 0.25);
    save.gameDate = save::GameDate{1650, 3, 2};
    EXPECT_EQ(ChartTime(save, HistoryOrder::GameDate), 602345);
    EXPECT_DOUBLE_EQ(ChartTime(save, HistoryOrder::FileTime), 1.5e9 + 0.25);
}

}  // namespace
}  // namespace tovix::table

// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/historychart.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "save/countryrec.h"
#include "table/chartaxis.h"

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

// Series of these tags, as ChartSeries would give them.
std::vector<HistorySeries> SeriesOf(const std::vector<std::string>& tags) {
    std::vector<HistorySeries> series;
    for (const std::string& tag : tags) series.push_back({tag, tag, {}});
    return series;
}

TEST(ChartStyles, ACountryKeepsItsColourAndShownLinesNeverShareAStyle) {
    ChartStyles styles;
    std::map<std::string, std::size_t> colourOf;
    // Charts one after another: figures, marks and saves change which countries get lines.
    const std::vector<std::vector<std::string>> charts = {
        {"MIN", "ALH", "KOR", "SWE", "DAN"},
        {"ALH", "MIN"},  // the order of the figure's values changed
        {"FRA", "ENG", "MIN", "CAS", "POR"},
        {"ENG", "HOL", "ALH", "FRA", "VEN", "TUR", "POL", "RUS"},  // more lines than colours
        {"KOR", "HOL", "POR", "DAN", "RUS", "VEN", "CAS"},
    };
    for (const std::vector<std::string>& chart : charts) {
        SCOPED_TRACE(chart.front());
        const std::vector<StyledSeries> lines = styles.Lines(SeriesOf(chart));
        ASSERT_EQ(lines.size(), chart.size());
        std::set<std::pair<std::size_t, std::size_t>> seen;
        std::set<std::size_t> colours;
        for (const StyledSeries& line : lines) {
            const auto [at, added] = colourOf.emplace(line.series.tag, line.style.colour);
            EXPECT_EQ(at->second, line.style.colour) << line.series.tag << " changed colour";
            EXPECT_LT(line.style.colour, kChartColours.size());
            EXPECT_TRUE(seen.emplace(line.style.colour, line.style.dash).second)
                << line.series.tag << " shares colour and dash";
            colours.insert(line.style.colour);
        }
        // A line new to the chart takes a colour no other shown line has while there is one;
        // a dash only where a colour is shared.
        std::map<std::size_t, int> sharing;
        for (const StyledSeries& line : lines) ++sharing[line.style.colour];
        for (const StyledSeries& line : lines) {
            if (sharing[line.style.colour] == 1) {
                EXPECT_EQ(line.style.dash, 0u);
            }
        }
        if (&chart != &charts.back()) {
            EXPECT_EQ(colours.size(), std::min(chart.size(), kChartColours.size()));
        }
    }
    // The legend's order is the order in which the countries first got a line.
    const std::vector<StyledSeries> lines = styles.Lines(SeriesOf({"FRA", "KOR", "MIN", "ALH"}));
    std::vector<std::string> order;
    for (const StyledSeries& line : lines) order.push_back(line.series.tag);
    EXPECT_EQ(order, (std::vector<std::string>{"MIN", "ALH", "KOR", "FRA"}));
    // The first lines take the palette's colours in its order.
    EXPECT_EQ(colourOf.at("MIN"), 0u);
    EXPECT_EQ(colourOf.at("ALH"), 1u);
}

std::vector<std::string> Labels(const ChartAxis& axis, bool isShort = false) {
    std::vector<std::string> labels;
    for (const ChartTick& tick : axis.ticks)
        labels.push_back(isShort ? tick.shortLabel : tick.label);
    return labels;
}

TEST(ChartAxis, WholeFiguresTakeWholeSteps) {
    // Stability from 1 to 2 with room for many ticks: 1, 2, never 1.2, 1.4.
    EXPECT_EQ(Labels(ValueTicks(1, 2, 6, true)), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(Labels(ValueTicks(1, 2, 6, false)),
              (std::vector<std::string>{"1.0", "1.2", "1.4", "1.6", "1.8", "2.0"}));
    // One whole value: a whole range around it.
    EXPECT_EQ(Labels(ValueTicks(3, 3, 6, true)), (std::vector<std::string>{"2", "3", "4"}));
    EXPECT_EQ(Labels(ValueTicks(-0.1, 0.25, 8, false)),
              (std::vector<std::string>{"-0.10", "-0.05", "0.00", "0.05", "0.10", "0.15", "0.20",
                                        "0.25"}));
}

TEST(ChartAxis, GameDatesAsTheGameWritesThem) {
    EXPECT_EQ(GameDayText({1647, 8, 2}), "2 August 1647");
    EXPECT_EQ(GameDayText({1647, 8, 2}, true), "2 Aug 1647");
    EXPECT_EQ(GameDayText({1650, 12, 31}), "31 December 1650");
    const ChartAxis months = GameDateTicks(DayNumber({1650, 1, 1}), DayNumber({1651, 1, 1}), 3);
    EXPECT_EQ(Labels(months),
              (std::vector<std::string>{"January 1650", "July 1650", "January 1651"}));
    EXPECT_EQ(Labels(months, true), (std::vector<std::string>{"Jan 1650", "Jul 1650", "Jan 1651"}));
    EXPECT_EQ(Labels(GameDateTicks(DayNumber({1650, 1, 1}), DayNumber({1651, 1, 1}), 2)),
              (std::vector<std::string>{"1650", "1651"}));
}

TEST(ChartAxis, FileTimeTicksFollowTheClockAcrossItsChange) {
    // A clock two hours ahead of UTC until 2026-10-25 01:00 UTC, one hour after (Berlin's).
    const long long change = 1792890000;  // 2026-10-25T01:00:00Z
    const auto offset = [&](long long t) { return t < change ? 7200LL : 3600LL; };
    const long long oct20 = 1792447200;  // 2026-10-20T00:00 at +02:00
    long long step = 0;
    const ChartAxis axis =
        FileTimeTicks(static_cast<double>(oct20), static_cast<double>(oct20 + 13 * 86400 + 3600),
                      16, offset, step);
    EXPECT_EQ(step, 86400);
    ASSERT_EQ(axis.ticks.size(), 14u);
    for (std::size_t i = 0; i < axis.ticks.size(); ++i) {
        // Each at local midnight: a day apart, but 25 hours across the change.
        const long long t = static_cast<long long>(axis.ticks[i].value);
        EXPECT_EQ((t + offset(t)) % 86400, 0) << i;
        EXPECT_EQ((t + offset(t)) / 86400, (oct20 + 7200) / 86400 + static_cast<long long>(i));
    }
    // Hours on the night of the change: the clock shows 02:00 twice, and it is ticked once.
    const ChartAxis night = FileTimeTicks(static_cast<double>(change - 3 * 3600),
                                          static_cast<double>(change + 3 * 3600), 8, offset, step);
    EXPECT_EQ(step, 3600);
    std::set<long long> readings;
    for (const ChartTick& tick : night.ticks) {
        const long long t = static_cast<long long>(tick.value);
        EXPECT_EQ((t + offset(t)) % 3600, 0);
        EXPECT_TRUE(readings.insert(t + offset(t)).second) << "a reading ticked twice";
    }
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

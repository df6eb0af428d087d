// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "save/gamedate.h"
#include "save/scanner.h"
#include "table/history.h"

// What a chart of a history draws: which countries, and where their figures stand in time.
namespace tovix::table {

// One country's figure over a history: one point per save that lists it.
struct HistorySeries {
    struct Point {
        std::size_t save;  // in History::Saves()
        double value;      // as the cell shows it: a share as a percentage
    };
    std::string tag;
    std::string name;  // as the latest save that lists it names it; empty when none does
    std::vector<Point> points;
};

// How many countries a chart shows when none is marked.
inline constexpr std::size_t kChartedByDefault = 5;

// The countries whose figure of grid column `column` a chart of `history` draws: those of
// `marked`, or the kChartedByDefault with the highest figure in the latest save while none of
// the history's countries is marked. A country is its tag (the first of a tag that a save lists
// twice). Ordered by the figure in the latest save, highest first; countries the latest save
// lacks follow, in the order they first appear.
std::vector<HistorySeries> ChartSeries(const History& history, int column,
                                       const save::TagSet& marked);

// Where a save stands in time on the history's axis: its game day as a day count (days since
// 0001-01-01 of the proleptic Gregorian calendar) when the history is ordered by game date, or
// its file time in seconds since 1970 (UTC).
double ChartTime(const HistorySave& save, HistoryOrder order);

// The day count of ChartTime and back.
double DayNumber(const save::GameDate& date);
save::GameDate DateOfDay(long long dayNumber);

}  // namespace tovix::table

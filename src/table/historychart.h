// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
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

// The colours of a chart's lines, as 0xRRGGBB: the Okabe-Ito palette, which players with any
// common colour vision deficiency tell apart, without its yellow and its black (yellow is
// barely seen on a light background, and black is the colour of the axes and of the text).
inline constexpr std::array<std::uint32_t, 6> kChartColours = {0x0072B2, 0xD55E00, 0x009E73,
                                                               0xCC79A7, 0xE69F00, 0x56B4E9};
// The second cue of a line that shares its colour with another line shown: its dash pattern
// (solid, dashed, dotted, dash-dotted) and the shape of its points (circle, square, triangle,
// diamond) go together.
inline constexpr std::size_t kChartDashes = 4;

struct LineStyle {
    std::size_t colour = 0;  // in kChartColours
    std::size_t dash = 0;    // below kChartDashes; 0 is solid, with round points
};

// A chart's line: a country's series and how it is drawn.
struct StyledSeries {
    HistorySeries series;
    LineStyle style;
};

// The colours of a chart's countries for as long as the chart lives: a country keeps the colour
// it was given when it first got a line, whatever the figure, the marks and the saves shown
// after. A country new to the chart takes a colour that none of the other lines shown has, the
// one given least often so far (the first of the palette among equals); only where more lines
// than colours are shown do two of them share one, and those then differ in their dash, given
// in the order in which they got their colour.
class ChartStyles {
public:
    // The lines of `series` (ChartSeries's, of one chart), in the order in which their countries
    // first got a line: the legend's order, the same for every figure.
    std::vector<StyledSeries> Lines(std::vector<HistorySeries> series);

private:
    struct Given {
        std::size_t colour;
        std::size_t order;  // when the country got its colour
    };
    std::unordered_map<std::string, Given> given_;
    std::array<std::size_t, kChartColours.size()> uses_{};
};

// Where a save stands in time on the history's axis: its game day as a day count (days since
// 0001-01-01 of the proleptic Gregorian calendar) when the history is ordered by game date, or
// its file time in seconds since 1970 (UTC).
double ChartTime(const HistorySave& save, HistoryOrder order);

// The day count of ChartTime and back.
double DayNumber(const save::GameDate& date);
save::GameDate DateOfDay(long long dayNumber);

}  // namespace tovix::table

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "save/gamedate.h"

// Where a chart's ticks go and what they say, for the viewer and the browser's page alike.
namespace tovix::table {

struct ChartTick {
    double value;
    std::string label;       // "1650", "March 1650"; empty for a file time (the viewer writes it)
    std::string shortLabel;  // where room is short: "Mar 1650"; else the label
};

// An axis from `lo` to `hi` (lo < hi) and its ticks, in order, all within the range.
struct ChartAxis {
    double lo = 0;
    double hi = 1;
    std::vector<ChartTick> ticks;
};

// Values: ticks at multiples of a round step (1, 2 or 5 times a power of ten), at most
// `maxTicks` (at least 2) of them, labelled with the step's decimals and "." (never "-0"); with
// `whole` (a figure that is a whole number) the step is 1 or more. The axis reaches from the tick
// at or below `lo` to the one at or above `hi`; a single value gets a range around it.
ChartAxis ValueTicks(double lo, double hi, int maxTicks, bool whole);

// Game days (DayNumber): ticks on the first of a month, every 1, 2, 3 or 6 months ("March
// 1650", short "Mar 1650") or every 1, 2, 5, 10, 20, 25, 50, ... years ("1650"), at most
// `maxTicks`. The axis is the range given; a single day gets a month around it.
ChartAxis GameDateTicks(double loDay, double hiDay, int maxTicks);

// File times in seconds since 1970 (UTC): ticks at round local times (whole seconds, minutes,
// hours, local midnights, weeks), at most `maxTicks`. `offsetAt` tells the local time's offset
// from UTC, in seconds, at a time; a change of the clock moves the ticks with it. The labels are
// left empty; `step` gets the seconds between ticks (before a change of the clock), so the
// caller can write them in the user's locale. A single time gets a minute around it.
ChartAxis FileTimeTicks(double loSeconds, double hiSeconds, int maxTicks,
                        const std::function<long long(long long)>& offsetAt, long long& step);

// The game's way of writing a day, in English: "2 August 1647", short "2 Aug 1647".
std::string GameDayText(const save::GameDate& date, bool isShort = false);
// A month: "August 1647", short "Aug 1647".
std::string GameMonthText(int year, int month, bool isShort = false);

}  // namespace tovix::table

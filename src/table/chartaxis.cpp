// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/chartaxis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string_view>

#include "table/historychart.h"

namespace tovix::table {

namespace {

// Picks round positions for axis ticks over a range of values, game days or file times, and writes
// the labels for the first two. Each of the three tick functions first orders its range and widens
// it when both ends are equal, then moves from fine to coarse steps until the ticks fit the limit.
// The two time axes keep the range as their ends, while the value axis grows outward to whole
// steps.
constexpr std::array<std::string_view, 12> kMonths = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// The smallest round step (1, 2 or 5 times a power of ten) at or above `raw`.
double RoundStep(double raw) {
    // `raw` must be above zero for the logarithm; 19.4 gives magnitude 10, and the loop then
    // settles on 20.
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0}) {
        // The tiny allowance keeps a `raw` that rounding error put just above 20 from jumping to
        // 50.
        if (m * magnitude >= raw * (1 - 1e-12)) return m * magnitude;
    }
    return 10 * magnitude;
}

// `value` with `decimals` decimals and "."; a value that rounds to zero has no "-".
std::string Decimal(double value, int decimals) {
    const long long scaled = std::llround(value * std::pow(10.0, decimals));
    std::string digits = std::to_string(std::llabs(scaled));
    if (decimals > 0) {
        // Pads so that a digit stands before the point: 0.05 with two decimals is scaled to "5",
        // padded to "005" and becomes "0.05".
        if (digits.size() <= static_cast<std::size_t>(decimals)) {
            digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
        }
        digits.insert(digits.size() - static_cast<std::size_t>(decimals), 1, '.');
    }
    return scaled < 0 ? "-" + digits : digits;
}

// A time axis from `lo` to `hi`, in order; a single time gets `halfPad` on either side.
ChartAxis TimeRange(double lo, double hi, double halfPad) {
    if (hi < lo) std::swap(lo, hi);
    if (hi == lo) return {lo - halfPad, hi + halfPad, {}};
    return {lo, hi, {}};
}

long long FloorDiv(long long a, long long b) {
    // Division in C++ cuts toward zero, so a negative inexact quotient is lowered by one: -1 / 60
    // gives -1 here, not 0. Times before 1970 need this.
    return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

}  // namespace

ChartAxis ValueTicks(double lo, double hi, int maxTicks, bool whole) {
    maxTicks = std::max(maxTicks, 2);
    if (hi < lo) std::swap(lo, hi);
    if (hi == lo) {
        const double pad = whole ? 1 : lo == 0 ? 1 : std::abs(lo) / 10;
        lo -= pad;
        hi += pad;
    }
    // `maxTicks` ticks enclose one gap fewer, hence the divisor, which the minimum of 2 keeps
    // above zero.
    double step = RoundStep((hi - lo) / (maxTicks - 1));
    if (whole) step = std::max(step, 1.0);
    double first = 0, last = 0;
    for (;;) {
        // The allowance absorbs division error: 0.3 / 0.1 comes out just below 3 and would
        // otherwise floor to 2, adding a needless step.
        first = std::floor(lo / step + 1e-9) * step;
        last = std::ceil(hi / step - 1e-9) * step;
        if (std::lround((last - first) / step) + 1 <= maxTicks) break;
        // Rounding outward can add a tick. From 5 to 105 with 6 ticks, step 20 spans 0 to 120 and
        // needs 7, so the next round step, 50, is taken and spans 0 to 150 with 4.
        step = RoundStep(step * 1.5);
    }
    // A step of 0.2 gives one decimal and 20 gives none; the allowance guards exact powers of ten
    // against a logarithm that falls slightly short.
    const int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
    ChartAxis axis{first, last, {}};
    const long steps = std::lround((last - first) / step);
    for (long i = 0; i <= steps; ++i) {
        // Multiplying from `first` keeps rounding errors from adding up along the axis.
        double value = first + static_cast<double>(i) * step;
        if (std::abs(value) < step * 1e-9) value = 0;
        std::string label = Decimal(value, decimals);
        axis.ticks.push_back({value, label, label});
    }
    return axis;
}

ChartAxis GameDateTicks(double loDay, double hiDay, int maxTicks) {
    maxTicks = std::max(maxTicks, 1);
    ChartAxis axis = TimeRange(loDay, hiDay, 15);
    loDay = axis.lo;
    hiDay = axis.hi;
    const save::GameDate from = DateOfDay(static_cast<long long>(std::ceil(loDay)));
    // Months are counted in one running number, so a step can cross years and year steps are
    // simply multiples of 12.
    const long long firstMonth = from.year * 12LL + from.month - 1;
    static constexpr long long kMonthSteps[] = {1, 2, 3, 6};
    static constexpr long long kYearSteps[] = {1, 2, 5, 10, 20, 25, 50, 100, 200, 250, 500, 1000};
    std::vector<long long> steps(std::begin(kMonthSteps), std::end(kMonthSteps));
    for (const long long years : kYearSteps) steps.push_back(years * 12);
    for (const long long step : steps) {
        // The months from the first on or after loDay that the step reaches.
        std::vector<ChartTick> ticks;
        // Rounds up to a multiple of the step, which ties ticks to the calendar rather than to the
        // range: from March 1650 a step of 3 starts at April, and one of 20 years at 1660.
        for (long long month = (firstMonth + step - 1) / step * step;; month += step) {
            const int year = static_cast<int>(month / 12);
            const int inYear = static_cast<int>(month % 12) + 1;
            const double day = DayNumber({year, inYear, 1});
            // Stopping at one tick too many is enough to show that this step is too fine.
            if (day > hiDay || static_cast<int>(ticks.size()) > maxTicks) break;
            if (day < loDay) continue;
            if (step >= 12) {
                ticks.push_back({day, std::to_string(year), std::to_string(year)});
            } else {
                ticks.push_back(
                    {day, GameMonthText(year, inYear), GameMonthText(year, inYear, true)});
            }
        }
        // Steps rise, so the first that fits is the finest; if none does, the axis keeps its range
        // without ticks.
        if (static_cast<int>(ticks.size()) <= maxTicks) {
            axis.ticks = std::move(ticks);
            break;
        }
    }
    return axis;
}

ChartAxis FileTimeTicks(double loSeconds, double hiSeconds, int maxTicks,
                        const std::function<long long(long long)>& offsetAt, long long& step) {
    maxTicks = std::max(maxTicks, 1);
    ChartAxis axis = TimeRange(loSeconds, hiSeconds, 30);
    loSeconds = axis.lo;
    hiSeconds = axis.hi;
    constexpr long long kMinute = 60, kHour = 3600, kDay = 86400;
    static constexpr long long kSteps[] = {
        1,         2,           5,           10,           15,           30,
        kMinute,   2 * kMinute, 5 * kMinute, 10 * kMinute, 15 * kMinute, 30 * kMinute,
        kHour,     2 * kHour,   3 * kHour,   6 * kHour,    12 * kHour,   kDay,
        2 * kDay,  7 * kDay,    14 * kDay,   28 * kDay,    91 * kDay,    182 * kDay,
        364 * kDay};
    const auto local = [&](long long t) { return t + offsetAt(t); };
    // The time at which the clock shows `wall`; nothing when it never does (the hour skipped
    // when the clock goes forward). Of a time shown twice, the later.
    const auto atWall = [&](long long wall, long long& t) {
        // The offset is wanted at a UTC time not yet known, so the wall reading stands in for it
        // first and the result is then used to look it up again.
        t = wall - offsetAt(wall);
        t = wall - offsetAt(t);
        // In a skipped hour the converted time reads differently on the clock, which rejects it.
        return local(t) == wall;
    };
    const long long lo = static_cast<long long>(std::floor(loSeconds));
    // Past this reading, no time of the range is shown (no clock moves by a day).
    const long long lastWall = local(static_cast<long long>(std::ceil(hiSeconds))) + kDay;
    for (const long long candidate : kSteps) {
        step = candidate;
        // Passes over steps that are clearly too fine without walking the range; borderline ones
        // are counted below.
        if ((hiSeconds - loSeconds) / static_cast<double>(step) > maxTicks + 1) continue;
        // Round on the clock: a step of a day and more falls on local midnight, whatever the
        // clock's offset at that day.
        std::vector<ChartTick> ticks;
        // Gives the first multiple of `step` at or after the local start; subtracting 1 keeps a
        // start that is itself a multiple.
        for (long long wall = (FloorDiv(local(lo) - 1, step) + 1) * step; wall <= lastWall;
             wall += step) {
            long long t = 0;
            if (!atWall(wall, t)) continue;
            if (static_cast<double>(t) > hiSeconds || static_cast<int>(ticks.size()) > maxTicks) {
                break;
            }
            if (static_cast<double>(t) < loSeconds) continue;
            if (!ticks.empty() && static_cast<double>(t) <= ticks.back().value) continue;
            ticks.push_back({static_cast<double>(t), {}, {}});
        }
        if (static_cast<int>(ticks.size()) <= maxTicks) {
            axis.ticks = std::move(ticks);
            return axis;
        }
    }
    // No step fitted: the ticks stay empty and `step` holds the largest candidate.
    return axis;
}

std::string GameDayText(const save::GameDate& date, bool isShort) {
    return std::to_string(date.day) + " " + GameMonthText(date.year, date.month, isShort);
}

std::string GameMonthText(int year, int month, bool isShort) {
    // A month outside 1 to 12 shows as "?" before the year instead of indexing past the table.
    const std::string_view name = month >= 1 && month <= 12
                                      ? kMonths[static_cast<std::size_t>(month - 1)]
                                      : std::string_view("?");
    return std::string(isShort ? name.substr(0, 3) : name) + " " + std::to_string(year);
}

}  // namespace tovix::table

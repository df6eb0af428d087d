// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/chartaxis.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

#include "table/historychart.h"

namespace tovix::view {

namespace {

// The smallest round step (1, 2 or 5 times a power of ten) at or above `raw`.
double RoundStep(double raw) {
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0}) {
        if (m * magnitude >= raw * (1 - 1e-12)) return m * magnitude;
    }
    return 10 * magnitude;
}

// A time axis from `lo` to `hi`, in order; a single time gets `halfPad` on either side.
Axis TimeRange(double lo, double hi, double halfPad) {
    if (hi < lo) std::swap(lo, hi);
    if (hi == lo) return {lo - halfPad, hi + halfPad, {}};
    return {lo, hi, {}};
}

}  // namespace

Axis ValueAxis(double lo, double hi, int maxTicks) {
    maxTicks = std::max(maxTicks, 2);
    if (hi < lo) std::swap(lo, hi);
    if (hi == lo) {
        const double pad = lo == 0 ? 1 : std::abs(lo) / 10;
        lo -= pad;
        hi += pad;
    }
    double step = RoundStep((hi - lo) / (maxTicks - 1));
    double first = 0, last = 0;
    for (;;) {
        first = std::floor(lo / step + 1e-9) * step;
        last = std::ceil(hi / step - 1e-9) * step;
        if (std::lround((last - first) / step) + 1 <= maxTicks) break;
        step = RoundStep(step * 1.5);
    }
    const int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
    Axis axis{first, last, {}};
    const long steps = std::lround((last - first) / step);
    for (long i = 0; i <= steps; ++i) {
        double value = first + static_cast<double>(i) * step;
        if (std::abs(value) < step * 1e-9) value = 0;  // no "-0"
        axis.ticks.push_back({value, QString::number(value, 'f', decimals)});
    }
    return axis;
}

Axis GameDateAxis(double loDay, double hiDay, int maxTicks) {
    maxTicks = std::max(maxTicks, 1);
    Axis axis = TimeRange(loDay, hiDay, 15);
    loDay = axis.lo;
    hiDay = axis.hi;
    const save::GameDate from = table::DateOfDay(static_cast<long long>(std::ceil(loDay)));
    const long long firstMonth = from.year * 12LL + from.month - 1;
    static constexpr long long kMonthSteps[] = {1, 2, 3, 6};
    static constexpr long long kYearSteps[] = {1, 2, 5, 10, 20, 25, 50, 100, 200, 250, 500, 1000};
    std::vector<long long> steps(std::begin(kMonthSteps), std::end(kMonthSteps));
    for (const long long years : kYearSteps) steps.push_back(years * 12);
    for (const long long step : steps) {
        // The months from the first on or after loDay that the step reaches.
        std::vector<Tick> ticks;
        for (long long month = (firstMonth + step - 1) / step * step;; month += step) {
            const save::GameDate first{static_cast<int>(month / 12),
                                       static_cast<int>(month % 12) + 1, 1};
            const double day = table::DayNumber(first);
            if (day > hiDay || static_cast<int>(ticks.size()) > maxTicks) break;
            if (day < loDay) continue;
            ticks.push_back({day, step >= 12 ? QString::number(first.year)
                                             : QStringLiteral("%1-%2")
                                                   .arg(first.year, 4, 10, QLatin1Char('0'))
                                                   .arg(first.month, 2, 10, QLatin1Char('0'))});
        }
        if (static_cast<int>(ticks.size()) <= maxTicks) {
            axis.ticks = std::move(ticks);
            break;
        }
    }
    return axis;
}

Axis FileTimeAxis(double loSeconds, double hiSeconds, int maxTicks) {
    maxTicks = std::max(maxTicks, 1);
    Axis axis = TimeRange(loSeconds, hiSeconds, 30);
    loSeconds = axis.lo;
    hiSeconds = axis.hi;
    constexpr long long kMinute = 60, kHour = 3600, kDay = 86400;
    static constexpr long long kSteps[] = {
        1,         2,           5,           10,           15,           30,
        kMinute,   2 * kMinute, 5 * kMinute, 10 * kMinute, 15 * kMinute, 30 * kMinute,
        kHour,     2 * kHour,   3 * kHour,   6 * kHour,    12 * kHour,   kDay,
        2 * kDay,  7 * kDay,    14 * kDay,   28 * kDay,    91 * kDay,    182 * kDay,
        364 * kDay};
    const auto offset = [](long long seconds) {
        return static_cast<long long>(QDateTime::fromSecsSinceEpoch(seconds).offsetFromUtc());
    };
    const bool severalDays = hiSeconds - loSeconds > kDay;
    for (const long long step : kSteps) {
        const long long lo = static_cast<long long>(std::floor(loSeconds));
        if ((hiSeconds - loSeconds) / static_cast<double>(step) > maxTicks + 1) continue;
        // Round in local time: a step of a day and more falls on local midnight.
        const long long shift = offset(lo);
        std::vector<Tick> ticks;
        for (long long t = (lo + shift + step - 1) / step * step - shift;
             static_cast<double>(t) <= hiSeconds; t += step) {
            if (static_cast<double>(t) < loSeconds) continue;
            const QDateTime at = QDateTime::fromSecsSinceEpoch(t);  // local time
            const char* format = step < kMinute ? "HH:mm:ss"
                                 : step >= kDay ? "yyyy-MM-dd"
                                 : severalDays  ? "MM-dd HH:mm"
                                                : "HH:mm";
            ticks.push_back({static_cast<double>(t), at.toString(QString::fromLatin1(format))});
        }
        if (static_cast<int>(ticks.size()) <= maxTicks) {
            axis.ticks = std::move(ticks);
            break;
        }
    }
    return axis;
}

QPointF MapToPlot(const QRectF& plot, const Axis& x, const Axis& y, double vx, double vy) {
    return {plot.left() + (vx - x.lo) / (x.hi - x.lo) * plot.width(),
            plot.bottom() - (vy - y.lo) / (y.hi - y.lo) * plot.height()};
}

}  // namespace tovix::view

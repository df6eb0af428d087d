// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>
#include <vector>

// The geometry of a chart's axes: where the ticks go, what they say, and where a value lands.
namespace tovix::view {

struct Tick {
    double value;
    QString label;
};

// An axis from `lo` to `hi` (lo < hi) and its ticks, in order, all within the range.
struct Axis {
    double lo = 0;
    double hi = 1;
    std::vector<Tick> ticks;
};

// Values: ticks at multiples of a round step (1, 2 or 5 times a power of ten), at most
// `maxTicks` (at least 2) of them; the axis reaches from the tick at or below `lo` to the one at
// or above `hi`. A single value gets a range around it.
Axis ValueAxis(double lo, double hi, int maxTicks);

// Game days (table::DayNumber): ticks on the first of a month, every 1, 2, 3 or 6 months
// ("1650-03") or every 1, 2, 5, 10, 20, 25, 50, ... years ("1650"), at most `maxTicks`. The
// axis is the range given; a single day gets a month around it.
Axis GameDateAxis(double loDay, double hiDay, int maxTicks);

// File times in seconds since 1970 (UTC): ticks at round local times (whole seconds, minutes,
// hours, days, weeks), at most `maxTicks`, labelled "HH:mm:ss", "HH:mm", "MM-dd HH:mm" or
// "yyyy-MM-dd" as the step and the range need. A single time gets a minute around it.
Axis FileTimeAxis(double loSeconds, double hiSeconds, int maxTicks);

// Where the point (x, y) lands in `plot`: the axes' low ends at the left and bottom edges,
// their high ends at the right and top edges.
QPointF MapToPlot(const QRectF& plot, const Axis& x, const Axis& y, double vx, double vy);

}  // namespace tovix::view

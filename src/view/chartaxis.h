// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTimeZone>
#include <vector>

// The axes of a chart in Qt: the core's ticks (table/chartaxis.h) with their labels as texts,
// file times written in the user's locale, and where a value lands.
namespace tovix::view {

struct Tick {
    double value;
    QString label;
    QString shortLabel;  // where room is short; else the label
};

// An axis from `lo` to `hi` (lo < hi) and its ticks, in order, all within the range.
struct Axis {
    double lo = 0;
    double hi = 1;
    std::vector<Tick> ticks;
};

// Values: table::ValueTicks.
Axis ValueAxis(double lo, double hi, int maxTicks, bool whole = false);

// Game days: table::GameDateTicks ("1650", "March 1650", short "Mar 1650").
Axis GameDateAxis(double loDay, double hiDay, int maxTicks);

// File times in seconds since 1970 (UTC): table::FileTimeTicks on the clock of `zone`, labelled
// in `locale`'s short formats: the time (with seconds for a step below a minute), the date and
// time where the range spans several days, the date for a step of a day and more.
Axis FileTimeAxis(double loSeconds, double hiSeconds, int maxTicks,
                  const QTimeZone& zone = QTimeZone::systemTimeZone(),
                  const QLocale& locale = QLocale());

// The widest label FileTimeAxis writes for a range of several days, to size its ticks by.
QString FileTimeSample(const QLocale& locale = QLocale());

// Where the point (x, y) lands in `plot`: the axes' low ends at the left and bottom edges,
// their high ends at the right and top edges.
QPointF MapToPlot(const QRectF& plot, const Axis& x, const Axis& y, double vx, double vy);

}  // namespace tovix::view

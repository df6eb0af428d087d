// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/chartaxis.h"

#include <QDateTime>

#include "table/chartaxis.h"

namespace tovix::view {

namespace {

// Builds chart axes with Qt strings from the ticks the table code computes, and maps values to
// points of a plot. Value and game-date axes keep the labels they come with, while a file-time
// axis gets new ones in the given locale and time zone, their form chosen by the tick step.
// MapToPlot needs just the lo and hi of two axes.
Axis FromCore(const table::ChartAxis& core) {
    Axis axis{core.lo, core.hi, {}};
    for (const table::ChartTick& tick : core.ticks) {
        axis.ticks.push_back({tick.value, QString::fromStdString(tick.label),
                              QString::fromStdString(tick.shortLabel)});
    }
    return axis;
}

// The locale's short time format, with the seconds.
QString TimeWithSeconds(const QLocale& locale) {
    QString format = locale.timeFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("ss"))) {
        // "h:mm AP" becomes "h:mm:ss AP", so the seconds stay before the day-half mark.
        format.replace(QLatin1String("mm"), QLatin1String("mm:ss"));
    }
    return format;
}

}  // namespace

Axis ValueAxis(double lo, double hi, int maxTicks, bool whole) {
    return FromCore(table::ValueTicks(lo, hi, maxTicks, whole));
}

Axis GameDateAxis(double loDay, double hiDay, int maxTicks) {
    return FromCore(table::GameDateTicks(loDay, hiDay, maxTicks));
}

Axis FileTimeAxis(double loSeconds, double hiSeconds, int maxTicks, const QTimeZone& zone,
                  const QLocale& locale) {
    constexpr long long kMinute = 60, kDay = 86400;
    long long step = 0;
    // The offset is looked up for each moment asked about, since it can change within the range at
    // a daylight-saving switch.
    Axis axis = FromCore(table::FileTimeTicks(
        loSeconds, hiSeconds, maxTicks,
        [&zone](long long t) {
            return static_cast<long long>(
                zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(t, QTimeZone::utc())));
        },
        step));
    const bool severalDays = axis.hi - axis.lo > kDay;
    for (Tick& tick : axis.ticks) {
        const QDateTime at = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(tick.value), zone);
        if (step >= kDay) {
            tick.label = locale.toString(at.date(), QLocale::ShortFormat);
        } else if (step < kMinute) {
            tick.label = locale.toString(at.time(), TimeWithSeconds(locale));
        } else if (severalDays) {
            // Six-hour steps over two days would show the same times twice, so the date goes
            // first.
            tick.label = locale.toString(at.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                         locale.toString(at.time(), QLocale::ShortFormat);
        } else {
            tick.label = locale.toString(at.time(), QLocale::ShortFormat);
        }
        tick.shortLabel = tick.label;
    }
    return axis;
}

QString FileTimeSample(const QLocale& locale) {
    // Day, month, hour and minute have two digits each, even on a 12-hour clock (11:58).
    const QDateTime sample(QDate(2000, 12, 28), QTime(23, 58, 58));
    return locale.toString(sample.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(sample.time(), QLocale::ShortFormat);
}

// Pixel y grows downward, so vy is measured up from the bottom: 2.5 on an axis from 0 to 10 lies a
// quarter of the height above it. Both spans are divisors and must not be zero; values beyond an
// axis land outside the plot.
QPointF MapToPlot(const QRectF& plot, const Axis& x, const Axis& y, double vx, double vy) {
    return {plot.left() + (vx - x.lo) / (x.hi - x.lo) * plot.width(),
            plot.bottom() - (vy - y.lo) / (y.hi - y.lo) * plot.height()};
}

}  // namespace tovix::view

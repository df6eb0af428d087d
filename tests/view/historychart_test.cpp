// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/historychart.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <QImage>
#include <QTest>
#include <cmath>

#include "table/historychart.h"

namespace tovix::view {
namespace {

// True when `value` is a whole multiple of `step`.
bool MultipleOf(double value, double step) {
    const double times = value / step;
    return std::abs(times - std::round(times)) < 1e-9;
}

TEST(ValueAxis, RoundTicksAroundTheValues) {
    struct Case {
        double lo, hi;
        int maxTicks;
        double step, first, last;
    };
    for (const Case& c : {
             Case{3, 97, 6, 20, 0, 100},
             Case{1826, 2410, 8, 100, 1800, 2500},
             Case{-3.2, 4.1, 6, 2, -4, 6},
             Case{-3.2, 4.1, 5, 5, -5, 5},
             Case{0.012, 0.049, 5, 0.01, 0.01, 0.05},
             Case{250, 250, 5, 20, 220, 280},  // one value: a range around it
             Case{0, 0, 5, 0.5, -1, 1},
         }) {
        SCOPED_TRACE(testing::Message() << c.lo << " to " << c.hi);
        const Axis axis = ValueAxis(c.lo, c.hi, c.maxTicks);
        EXPECT_DOUBLE_EQ(axis.lo, c.first);
        EXPECT_DOUBLE_EQ(axis.hi, c.last);
        ASSERT_GE(axis.ticks.size(), 2u);
        EXPECT_LE(axis.ticks.size(), static_cast<std::size_t>(c.maxTicks));
        for (std::size_t i = 0; i < axis.ticks.size(); ++i) {
            EXPECT_NEAR(axis.ticks[i].value, c.first + static_cast<double>(i) * c.step, 1e-9);
            EXPECT_TRUE(MultipleOf(axis.ticks[i].value, c.step));
        }
    }
    // Labels carry the step's decimals, and no "-0".
    const Axis shares = ValueAxis(-0.1, 0.25, 8);
    QStringList labels;
    for (const Tick& tick : shares.ticks) labels << tick.label;
    EXPECT_EQ(labels.join(QLatin1Char(' ')).toStdString(),
              "-0.10 -0.05 0.00 0.05 0.10 0.15 0.20 0.25");
}

TEST(GameDateAxis, TicksOnTheFirstOfRoundYearsOrMonths) {
    const auto day = [](int y, int m, int d) { return table::DayNumber({y, m, d}); };
    struct Case {
        save::GameDate from, to;
        int maxTicks;
        QString labels;
    };
    for (const Case& c : {
             Case{{1650, 3, 2}, {1672, 11, 30}, 6, QStringLiteral("1655 1660 1665 1670")},
             Case{{1419, 6, 1}, {1821, 1, 1}, 5, QStringLiteral("1500 1600 1700 1800")},
             Case{{1650, 3, 2}, {1650, 9, 15}, 4, QStringLiteral("1650-05 1650-07 1650-09")},
             Case{{1650, 1, 1}, {1651, 1, 1}, 3, QStringLiteral("1650-01 1650-07 1651-01")},
             Case{{1650, 1, 1}, {1651, 1, 1}, 2, QStringLiteral("1650 1651")},
         }) {
        const Axis axis =
            GameDateAxis(table::DayNumber(c.from), table::DayNumber(c.to), c.maxTicks);
        QStringList labels;
        for (const Tick& tick : axis.ticks) {
            labels << tick.label;
            const save::GameDate date = table::DateOfDay(std::llround(tick.value));
            EXPECT_EQ(date.day, 1);
            EXPECT_GE(tick.value, axis.lo);
            EXPECT_LE(tick.value, axis.hi);
        }
        EXPECT_EQ(labels.join(QLatin1Char(' ')), c.labels)
            << labels.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(axis.lo, table::DayNumber(c.from));
        EXPECT_EQ(axis.hi, table::DayNumber(c.to));
    }
    // A single day: a month around it.
    const Axis single = GameDateAxis(day(1650, 3, 2), day(1650, 3, 2), 4);
    EXPECT_EQ(single.hi - single.lo, 30);
}

TEST(FileTimeAxis, TicksAtRoundLocalTimes) {
    const QDateTime start(QDate(2026, 12, 17), QTime(14, 2, 33));
    const double lo = static_cast<double>(start.toSecsSinceEpoch());
    // Two hours and a bit: every half hour.
    Axis axis = FileTimeAxis(lo, lo + 2 * 3600 + 600, 6);
    QStringList labels;
    for (const Tick& tick : axis.ticks) labels << tick.label;
    EXPECT_EQ(labels.join(QLatin1Char(' ')).toStdString(), "14:30 15:00 15:30 16:00");
    // Several days: local midnights.
    axis = FileTimeAxis(lo, lo + 3.5 * 86400, 5);
    labels.clear();
    for (const Tick& tick : axis.ticks) {
        labels << tick.label;
        EXPECT_EQ(QDateTime::fromSecsSinceEpoch(static_cast<qint64>(tick.value)).time(),
                  QTime(0, 0));
    }
    EXPECT_EQ(labels.join(QLatin1Char(' ')).toStdString(),
              "2026-12-18 2026-12-19 2026-12-20 2026-12-21");
}

ChartContent TwoLines() {
    ChartContent content;
    content.timeTitle = QStringLiteral("Game date");
    content.valueTitle = QStringLiteral("Treasury");
    const double d0 = table::DayNumber({1650, 1, 1});
    const double d1 = table::DayNumber({1660, 1, 1});
    const double d2 = table::DayNumber({1670, 1, 1});
    content.lines = {
        {QStringLiteral("Sverige"),
         {{d0, 100, QStringLiteral("a")},
          {d1, 300, QStringLiteral("b")},
          {d2, 200, QStringLiteral("c")}}},
        {QStringLiteral("Danmark"), {{d1, 0, QStringLiteral("d")}}},
    };
    return content;
}

TEST(HistoryChart, PointsWhereTheirTimeAndValueAre) {
    HistoryChart chart;
    chart.resize(600, 400);
    chart.SetContent(TwoLines());
    const QRectF plot = chart.PlotRect();
    ASSERT_GT(plot.width(), 300);
    ASSERT_GT(plot.height(), 200);
    // The values 0 to 300 make an axis of round numbers from 0 to 300: the time axis runs from
    // the first save to the last.
    EXPECT_EQ(chart.ValueAxis().lo, 0);
    EXPECT_EQ(chart.ValueAxis().hi, 300);
    const QPointF first = chart.PointPosition(0, 0);
    const QPointF highest = chart.PointPosition(0, 1);
    const QPointF last = chart.PointPosition(0, 2);
    const QPointF zero = chart.PointPosition(1, 0);
    EXPECT_DOUBLE_EQ(first.x(), plot.left());
    EXPECT_DOUBLE_EQ(last.x(), plot.right());
    EXPECT_NEAR(highest.x(), (plot.left() + plot.right()) / 2, 1);  // ten years of twenty
    EXPECT_DOUBLE_EQ(zero.x(), highest.x());
    EXPECT_DOUBLE_EQ(highest.y(), plot.top());
    EXPECT_DOUBLE_EQ(zero.y(), plot.bottom());
    EXPECT_NEAR(first.y(), plot.bottom() - plot.height() / 3, 1e-9);
    EXPECT_NEAR(last.y(), plot.bottom() - plot.height() * 2 / 3, 1e-9);

    // Painted there, in the line's colour, and the legend beside the plot.
    QImage image(chart.size(), QImage::Format_ARGB32);
    chart.render(&image);
    EXPECT_EQ(image.pixelColor(highest.toPoint()), HistoryChart::LineColor(0));
    EXPECT_EQ(image.pixelColor(zero.toPoint()), HistoryChart::LineColor(1));
}

TEST(HistoryChart, HoverFindsThePointUnderTheMouse) {
    HistoryChart chart;
    chart.resize(600, 400);
    chart.SetContent(TwoLines());
    chart.show();
    const QPoint at = chart.PointPosition(0, 1).toPoint();
    QTest::mouseMove(&chart, at + QPoint(3, -2));
    ASSERT_TRUE(chart.Hovered());
    EXPECT_EQ(*chart.Hovered(), std::make_pair(std::size_t{0}, std::size_t{1}));
    QTest::mouseMove(&chart, chart.PointPosition(1, 0).toPoint());
    ASSERT_TRUE(chart.Hovered());
    EXPECT_EQ(chart.Hovered()->first, 1u);
    QTest::mouseMove(&chart, at + QPoint(0, 40));
    EXPECT_FALSE(chart.Hovered());
    // New content forgets the point.
    QTest::mouseMove(&chart, at);
    chart.SetContent(TwoLines());
    EXPECT_FALSE(chart.Hovered());
}

}  // namespace
}  // namespace tovix::view

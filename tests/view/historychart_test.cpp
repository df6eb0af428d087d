// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/historychart.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <QImage>
#include <QTest>
#include <QTimeZone>
#include <cmath>
#include <set>

#include "table/historychart.h"

namespace tovix::view {
namespace {

// True when `value` is a whole multiple of `step`.
bool MultipleOf(double value, double step) {
    // The tolerance is applied to the quotient, so it is equally strict for a step of 0.01 and one
    // of 100. A remainder from fmod would come out near a whole step whenever rounding left the
    // value just below a multiple.
    const double times = value / step;
    return std::abs(times - std::round(times)) < 1e-9;
}

TEST(ValueAxis, RoundTicksAroundTheValues) {
    struct Case {
        // `lo` and `hi` are the values to cover. `first` and `last` are the round ends expected of
        // the axis, which reach the values or go past them.
        double lo, hi;
        int maxTicks;
        double step, first, last;
    };
    for (const Case& c : {
             // The limit includes both end ticks: 0, 20 to 100 are exactly the six allowed. The
             // range -3.2 to 4.1 shows the limit choosing the step: by twos it takes six ticks, -4
             // to 6, so with five allowed the step grows to 5 and three ticks are left, -5, 0 and
             // 5.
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
            // Compared with a tolerance because multiples of a step such as 0.01 have no exact
            // binary form.
            EXPECT_NEAR(axis.ticks[i].value, c.first + static_cast<double>(i) * c.step, 1e-9);
            EXPECT_TRUE(MultipleOf(axis.ticks[i].value, c.step));
        }
    }
    // Labels carry the step's decimals, and no "-0".
    const Axis shares = ValueAxis(-0.1, 0.25, 8);
    // From -0.10 to 0.25 by 0.05 makes eight ticks, just the limit. The tick at zero is the
    // delicate one: a sum that ends a hair below zero would print with a minus sign.
    QStringList labels;
    for (const Tick& tick : shares.ticks) labels << tick.label;
    EXPECT_EQ(labels.join(QLatin1Char(' ')).toStdString(),
              "-0.10 -0.05 0.00 0.05 0.10 0.15 0.20 0.25");
}

TEST(GameDateAxis, TicksOnTheFirstOfRoundYearsOrMonths) {
    // Game dates go on the axis as day numbers, so this axis works on plain numbers like the one
    // for values.
    const auto day = [](int y, int m, int d) { return table::DayNumber({y, m, d}); };
    struct Case {
        save::GameDate from, to;
        int maxTicks;
        QString labels;
    };
    // The finest round step within the limit is expected. In the third case six months begin
    // inside the range, too many for four ticks, so every second one is taken, counted from
    // January: May, July, September. In the last case both ends are ticks themselves, so a tick on
    // the very edge counts.
    for (const Case& c : {
             Case{{1650, 3, 2}, {1672, 11, 30}, 6, QStringLiteral("1655 1660 1665 1670")},
             Case{{1419, 6, 1}, {1821, 1, 1}, 5, QStringLiteral("1500 1600 1700 1800")},
             Case{{1650, 3, 2},
                  {1650, 9, 15},
                  4,
                  QStringLiteral("May 1650|July 1650|September 1650")},
             Case{{1650, 1, 1}, {1651, 1, 1}, 2, QStringLiteral("1650 1651")},
         }) {
        const Axis axis =
            GameDateAxis(table::DayNumber(c.from), table::DayNumber(c.to), c.maxTicks);
        QStringList labels;
        for (const Tick& tick : axis.ticks) {
            labels << tick.label;
            // A tick holds its day number as a floating-point value, so it is rounded to the
            // nearest day before it is turned back into a date.
            const save::GameDate date = table::DateOfDay(std::llround(tick.value));
            EXPECT_EQ(date.day, 1);
            EXPECT_GE(tick.value, axis.lo);
            EXPECT_LE(tick.value, axis.hi);
        }
        // Month labels contain a space themselves, so those cases are joined with a bar; joined
        // with spaces, the borders between labels would be lost.
        const QChar separator =
            c.labels.contains(QLatin1Char('|')) ? QLatin1Char('|') : QLatin1Char(' ');
        EXPECT_EQ(labels.join(separator), c.labels) << labels.join(separator).toStdString();
        // Unlike the value axis, the time axis is not widened to round ends: it keeps the exact
        // range and the ticks fall inside it.
        EXPECT_EQ(axis.lo, table::DayNumber(c.from));
        EXPECT_EQ(axis.hi, table::DayNumber(c.to));
    }
    // A single day: a month around it.
    const Axis single = GameDateAxis(day(1650, 3, 2), day(1650, 3, 2), 4);
    // With equal ends the axis would have no length, and there would be no scale to place the one
    // save by.
    EXPECT_EQ(single.hi - single.lo, 30);
}

// Zone and locales are passed in, so the expected texts do not depend on the settings of the
// machine that runs the test.
TEST(FileTimeAxis, TicksAtRoundTimesOnTheClockInTheUsersLocale) {
    const QLocale british(QLocale::English, QLocale::UnitedKingdom);
    const QLocale american(QLocale::English, QLocale::UnitedStates);
    const QTimeZone berlin("Europe/Berlin");
    ASSERT_TRUE(berlin.isValid()) << "the system's time zone data (tzdata) is missing";
    const auto labels = [](const Axis& axis) {
        QStringList texts;
        for (const Tick& tick : axis.ticks) texts << tick.label;
        return texts.join(QLatin1Char('|')).toStdString();
    };
    // The range starts at 14:02:33 and ends 7800 seconds later, at 16:12:33. Quarter hours would
    // give eight ticks, over the limit of six; half hours give four, the first at 14:30.
    const double lo = static_cast<double>(
        QDateTime(QDate(2026, 12, 17), QTime(14, 2, 33), berlin).toSecsSinceEpoch());
    // Two hours and a bit: every half hour, as the locale writes a time.
    EXPECT_EQ(labels(FileTimeAxis(lo, lo + 2 * 3600 + 600, 6, berlin, british)),
              "14:30|15:00|15:30|16:00");
    // The expected texts come from QLocale and are not written out, because the exact characters
    // of a short time depend on the locale data of the Qt in use.
    QStringList inAmerica;
    for (const QTime time : {QTime(14, 30), QTime(15, 0), QTime(15, 30), QTime(16, 0)}) {
        inAmerica << american.toString(time, QLocale::ShortFormat);  // "2:30 PM"
    }
    EXPECT_EQ(labels(FileTimeAxis(lo, lo + 2 * 3600 + 600, 6, berlin, american)),
              inAmerica.join(QLatin1Char('|')).toStdString());
    // Makes sure the two locales really differ here; otherwise the comparison above could pass
    // with the locale ignored.
    EXPECT_NE(inAmerica[0], QStringLiteral("14:30"));

    // Across the change of the clock (the last Sunday of October): each day at its own local
    // midnight, every date once.
    const QDateTime from(QDate(2026, 10, 20), QTime(0, 0), berlin);
    const QDateTime to(QDate(2026, 11, 2), QTime(0, 0), berlin);
    // Both end midnights count, which makes 14 ticks for 13 days. The 25th lasts 25 hours, so
    // steps of 86400 seconds would reach 23:00 on the 25th where midnight of the 26th is due, and
    // show the 25th twice.
    const Axis days = FileTimeAxis(static_cast<double>(from.toSecsSinceEpoch()),
                                   static_cast<double>(to.toSecsSinceEpoch()), 14, berlin, british);
    ASSERT_EQ(days.ticks.size(), 14u);
    for (std::size_t i = 0; i < days.ticks.size(); ++i) {
        const QDateTime at =
            QDateTime::fromSecsSinceEpoch(static_cast<qint64>(days.ticks[i].value), berlin);
        EXPECT_EQ(at.time(), QTime(0, 0)) << i;
        EXPECT_EQ(at.date(), QDate(2026, 10, 20).addDays(static_cast<qint64>(i)));
        EXPECT_EQ(days.ticks[i].label, british.toString(at.date(), QLocale::ShortFormat));
    }
}

// Written without an alpha byte. QColor::fromRgb ignores alpha and gives an opaque colour, so a
// comparison with a whole pixel has to add 0xFF000000.
constexpr QRgb kBlue = 0x0072B2, kVermillion = 0xD55E00, kGreen = 0x009E73, kPurple = 0xCC79A7,
               kOrange = 0xE69F00;

// A chart of saves at 1650, 1660, ... and lines of these values at them (NaN: not in that save).
ChartContent ContentOf(const std::vector<std::pair<QRgb, std::vector<double>>>& lines,
                       bool whole = false) {
    ChartContent content;
    content.timeTitle = QStringLiteral("Game date");
    content.valueTitle = QStringLiteral("Treasury");
    content.whole = whole;
    // The longest line decides how many saves there are; a shorter line just has no points at the
    // later ones.
    std::size_t saves = 0;
    for (const auto& line : lines) saves = std::max(saves, line.second.size());
    for (std::size_t s = 0; s < saves; ++s) {
        const int year = 1650 + 10 * static_cast<int>(s);
        content.saves.push_back(
            {table::DayNumber({year, 1, 1}), QStringLiteral("s%1.eug, 1 January %1").arg(year)});
    }
    for (std::size_t l = 0; l < lines.size(); ++l) {
        ChartLine line;
        // Keys and names follow the position in the list, so two contents built here give the same
        // key to the line in the same place. The test of hidden lines relies on this.
        line.key = QStringLiteral("T%1").arg(l);
        line.name = QStringLiteral("Land %1").arg(l);
        line.colour = QColor::fromRgb(lines[l].first);
        for (std::size_t s = 0; s < lines[l].second.size(); ++s) {
            const double value = lines[l].second[s];
            // A missing value leaves no point, so a point's index in its line can differ from the
            // index of its save. The point therefore carries its save index `s` as well.
            if (std::isnan(value)) continue;
            line.points.push_back({content.saves[s].time, value, s, QString::number(value)});
        }
        content.lines.push_back(std::move(line));
    }
    return content;
}

ChartContent TwoLines() {
    // The second line has a single point, index 0, which belongs to save 1, and its value of zero
    // lies on the bottom of the axis.
    const double none = std::nan("");
    return ContentOf({{kBlue, {100, 300, 200}}, {kVermillion, {none, 0, none}}});
}

QImage Rendered(HistoryChart& chart) {
    // A new QImage has undefined pixels; render() with its default flags paints the widget's
    // background first, so no stray colours are left to be counted.
    QImage image(chart.size(), QImage::Format_ARGB32);
    chart.render(&image);
    return image;
}

// How many pixels of column x0 to x1 (inside the plot) have about `colour`.
int PixelsOf(const QImage& image, const QRectF& plot, QRgb colour, int x0, int x1) {
    int count = 0;
    // The columns are clipped to the plot, so callers may pass 0 or the right edge to mean all of
    // it.
    for (int x = std::max(x0, static_cast<int>(plot.left()) + 1); x <= x1 && x < plot.right();
         ++x) {
        for (int y = static_cast<int>(plot.top()); y < plot.bottom(); ++y) {
            const QRgb p = image.pixel(x, y);
            const int distance = std::abs(qRed(p) - qRed(colour)) +
                                 std::abs(qGreen(p) - qGreen(colour)) +
                                 std::abs(qBlue(p) - qBlue(colour));
            // The margin of 40 takes in slightly blended edge pixels and still keeps the colours
            // apart: the closest two, vermillion and orange, differ by 17 + 65 = 82, so no pixel
            // can count for both.
            if (distance <= 40) ++count;
        }
    }
    return count;
}

TEST(HistoryChart, PointsWhereTheirTimeAndValueAreInsideAMargin) {
    HistoryChart chart;
    chart.resize(600, 400);
    chart.SetContent(TwoLines());
    const QRectF plot = chart.PlotRect();
    const QRectF data = chart.DataRect();
    ASSERT_GT(data.width(), 300);
    ASSERT_GT(data.height(), 200);
    // A margin inside the axes' frame: no point on the frame.
    EXPECT_GE(data.left() - plot.left(), 6);
    EXPECT_GE(plot.bottom() - data.bottom(), 6);
    EXPECT_GE(data.top() - plot.top(), 6);
    // The values 0 to 300 make an axis of round numbers from 0 to 300: the time axis runs from
    // the first save to the last.
    EXPECT_EQ(chart.ValueAxis().lo, 0);
    EXPECT_EQ(chart.ValueAxis().hi, 300);
    const QPointF first = chart.PointPosition(0, 0);
    const QPointF highest = chart.PointPosition(0, 1);
    const QPointF last = chart.PointPosition(0, 2);
    const QPointF zero = chart.PointPosition(1, 0);
    EXPECT_DOUBLE_EQ(first.x(), data.left());
    EXPECT_DOUBLE_EQ(last.x(), data.right());
    EXPECT_NEAR(highest.x(), (data.left() + data.right()) / 2, 1);  // ten years of twenty
    EXPECT_DOUBLE_EQ(zero.x(), highest.x());
    EXPECT_DOUBLE_EQ(highest.y(), data.top());
    EXPECT_DOUBLE_EQ(zero.y(), data.bottom());
    // y grows downwards, so the value 100 of 300 lies a third of the height above the bottom.
    EXPECT_NEAR(first.y(), data.bottom() - data.height() / 3, 1e-9);
    EXPECT_NEAR(last.y(), data.bottom() - data.height() * 2 / 3, 1e-9);

    // Painted there, in the line's colour.
    const QImage image = Rendered(chart);
    EXPECT_EQ(image.pixel(highest.toPoint()), 0xFF000000 | kBlue);
    EXPECT_EQ(image.pixel(zero.toPoint()), 0xFF000000 | kVermillion);
}

// A tick a month: "September 1647" where there is room, "Sep 1647" where the months are close.
TEST(HistoryChart, MonthsAbbreviatedWhereRoomIsShort) {
    ChartContent content = ContentOf({{kBlue, {1, 2}}});
    // Each point holds its own copy of the save's time, so both have to be changed together.
    content.saves[0].time = table::DayNumber({1647, 3, 2});
    content.saves[1].time = table::DayNumber({1647, 9, 2});
    content.lines[0].points[0].time = content.saves[0].time;
    content.lines[0].points[1].time = content.saves[1].time;
    HistoryChart chart;
    // One chart goes from wide to narrow, with the content set again after each resize, so the
    // choice of short labels must not stick from the earlier width.
    for (const auto& [width, isShort] : {std::pair{1400, false}, std::pair{800, true}}) {
        chart.resize(width, 400);
        chart.SetContent(content);
        ASSERT_GE(chart.TimeAxis().ticks.size(), 2u);
        EXPECT_EQ(chart.ShortTimeLabels(), isShort) << width;
        EXPECT_TRUE(chart.TimeAxis().ticks[0].label.endsWith(QStringLiteral(" 1647"))) << width;
    }
}

TEST(HistoryChart, EveryLineIsSeenAlongItsWholeLength) {
    // Stability in a campaign of six saves: five countries at 3 for most of it, two pairs equal
    // throughout.
    HistoryChart chart;
    chart.resize(720, 400);
    // Between the third and fourth save four of the five lines run level at 3. Painted simply over
    // one another, only the last of them would be seen.
    const std::vector<std::pair<QRgb, std::vector<double>>> lines = {
        {kBlue, {2, 3, 3, 3, 4, 5}},   {kVermillion, {3, 3, 3, 4, 4, 5}},
        {kGreen, {1, 2, 3, 3, 3, 4}},  {kPurple, {3, 3, 3, 3, 3, 3}},
        {kOrange, {2, 3, 3, 3, 3, 3}},
    };
    chart.SetContent(ContentOf(lines, true));
    // Whole numbers: whole ticks.
    for (const Tick& tick : chart.ValueAxis().ticks) {
        EXPECT_EQ(tick.value, std::round(tick.value)) << tick.label.toStdString();
    }
    const QImage image = Rendered(chart);
    // Each line has pixels of its own on every stretch between two saves.
    for (std::size_t l = 0; l < lines.size(); ++l) {
        for (std::size_t p = 0; p + 1 < lines[l].second.size(); ++p) {
            // Looks halfway between two saves, at five columns of pixels, to judge the line itself
            // and not the marks at its points.
            const int middle = static_cast<int>(
                (chart.PointPosition(l, p).x() + chart.PointPosition(l, p + 1).x()) / 2);
            EXPECT_GE(PixelsOf(image, chart.PlotRect(), lines[l].first, middle - 2, middle + 2), 3)
                << "line " << l << " hidden after save " << p;
        }
    }
}

TEST(HistoryChart, HoverShowsTheStandingsAtTheSaveNearest) {
    HistoryChart chart;
    chart.resize(600, 400);
    const double none = std::nan("");
    chart.SetContent(ContentOf(
        {{kBlue, {100, 50, 200}}, {kVermillion, {none, 300, none}}, {kGreen, {5, 80, 7}}}));
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    // Anywhere above or below the save, a few pixels beside it.
    const QPointF second = chart.PointPosition(0, 1);
    // Close to the top of the plot and far from most points: only the horizontal distance to a
    // save decides.
    QTest::mouseMove(&chart, QPoint(static_cast<int>(second.x()) + 5,
                                    static_cast<int>(chart.PlotRect().top()) + 10));
    ASSERT_EQ(chart.HoveredSave(), std::optional<std::size_t>(1));
    // The lines are listed from the highest value to the lowest, not in the order they were given.
    EXPECT_EQ(chart.HoverText().toStdString(),
              "s1660.eug, 1 January 1660\nLand 1: 300\nLand 2: 80\nLand 0: 50");
    // Land 1 has no value at the third save and is left out of the text.
    QTest::mouseMove(&chart, chart.PointPosition(2, 2).toPoint() - QPoint(3, 0));
    EXPECT_EQ(chart.HoverText().toStdString(), "s1670.eug, 1 January 1670\nLand 0: 200\nLand 2: 7");
    // Between two saves, and outside the plot: none.
    QTest::mouseMove(&chart,
                     QPoint(static_cast<int>((second.x() + chart.PointPosition(0, 2).x()) / 2),
                            static_cast<int>(second.y())));
    EXPECT_FALSE(chart.HoveredSave());
    QTest::mouseMove(&chart, chart.LegendEntry(0).center().toPoint());
    EXPECT_FALSE(chart.HoveredSave());
    // New content forgets the save.
    QTest::mouseMove(&chart, second.toPoint());
    // Without a hovered save at this point, the check after the new content would prove nothing.
    ASSERT_TRUE(chart.HoveredSave());
    chart.SetContent(TwoLines());
    EXPECT_FALSE(chart.HoveredSave());
}

TEST(HistoryChart, APressOnALegendEntryHidesAndShowsItsLine) {
    HistoryChart chart;
    chart.resize(600, 400);
    const double none = std::nan("");
    chart.SetContent(ContentOf({{kBlue, {100, 50, 200}}, {kVermillion, {none, 3000, none}}}));
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    const QRectF plot = chart.PlotRect();
    // Serves as the last column to count, so the whole plot is searched; pixels outside it, such
    // as those of the legend, do not count.
    const int everywhere = static_cast<int>(plot.right());
    EXPECT_GT(PixelsOf(Rendered(chart), plot, kVermillion, 0, everywhere), 0);
    EXPECT_EQ(chart.ValueAxis().hi, 3000);

    QTest::mouseClick(&chart, Qt::LeftButton, {}, chart.LegendEntry(1).center().toPoint());
    EXPECT_TRUE(chart.IsHidden(1));
    EXPECT_FALSE(chart.IsHidden(0));
    EXPECT_EQ(PixelsOf(Rendered(chart), plot, kVermillion, 0, everywhere), 0);
    EXPECT_GT(PixelsOf(Rendered(chart), plot, kBlue, 0, everywhere), 0);
    // Without the 3000 the values left run from 50 to 200, so the top of the axis drops to 200.
    EXPECT_EQ(chart.ValueAxis().hi, 200) << "the axis fits the lines shown";
    QTest::mouseMove(&chart, chart.PointPosition(0, 1).toPoint());
    // The hidden line has a value at this save too, but the text leaves it out.
    EXPECT_EQ(chart.HoverText().toStdString(), "s1660.eug, 1 January 1660\nLand 0: 50");

    // Hidden by its country: still hidden when the chart is drawn anew.
    chart.SetContent(ContentOf({{kBlue, {1, 2, 3}}, {kVermillion, {4, 5, 6}}}));
    // The second line has new values but the same key, T1, and so stays hidden. Its legend entry
    // is still there to be pressed, which is the way to bring it back.
    EXPECT_TRUE(chart.IsHidden(1));
    QTest::mouseClick(&chart, Qt::LeftButton, {}, chart.LegendEntry(1).center().toPoint());
    EXPECT_FALSE(chart.IsHidden(1));
    EXPECT_GT(PixelsOf(Rendered(chart), plot, kVermillion, 0, everywhere), 0);
}

}  // namespace
}  // namespace tovix::view

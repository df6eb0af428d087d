// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <optional>
#include <utility>
#include <vector>

#include "view/chartaxis.h"

namespace tovix::view {

// One line of a chart: a name for the legend, and its points in the order of time.
struct ChartLine {
    struct Point {
        double time;  // on the time axis (game days or seconds, as the chart's TimeScale says)
        double value;
        QString tip;  // what hovering over the point shows
    };
    QString name;
    std::vector<Point> points;
};

enum class TimeScale { GameDays, FileSeconds };

// What a chart draws: its lines, and the titles of its axes.
struct ChartContent {
    TimeScale scale = TimeScale::GameDays;
    QString timeTitle;   // "Game date"
    QString valueTitle;  // "Treasury"
    QString emptyText;   // shown when there is no line
    std::vector<ChartLine> lines;
};

// A line chart of figures over time, drawn with QPainter: axes with round-number ticks, a
// legend, and the point under the mouse with its tip.
class HistoryChart final : public QWidget {
    Q_OBJECT

public:
    explicit HistoryChart(QWidget* parent = nullptr);

    void SetContent(ChartContent content);
    const ChartContent& Content() const { return content_; }

    // The geometry of the chart as it is drawn now.
    QRectF PlotRect() const { return plot_; }
    const Axis& TimeAxis() const { return timeAxis_; }
    const Axis& ValueAxis() const { return valueAxis_; }
    QPointF PointPosition(std::size_t line, std::size_t point) const;
    // The line and point under the mouse, if any.
    std::optional<std::pair<std::size_t, std::size_t>> Hovered() const { return hovered_; }
    // The colour of line `line`.
    static QColor LineColor(std::size_t line);

    QSize sizeHint() const override { return {640, 400}; }
    QSize minimumSizeHint() const override { return {240, 160}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Places the plot, the legend and the axes in the widget's present size and font.
    void Arrange();
    void SetHovered(std::optional<std::pair<std::size_t, std::size_t>> hovered, QPoint global);

    ChartContent content_;
    QRectF plot_;
    QRectF legend_;
    Axis timeAxis_;
    Axis valueAxis_;
    std::optional<std::pair<std::size_t, std::size_t>> hovered_;
};

}  // namespace tovix::view

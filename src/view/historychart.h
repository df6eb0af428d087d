// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QWidget>
#include <optional>
#include <utility>
#include <vector>

#include "view/chartaxis.h"

namespace tovix::view {

// One line of a chart: a country, its style and its points in the order of time.
struct ChartLine {
    struct Point {
        double time;  // on the time axis (game days or seconds, as the chart's TimeScale says)
        double value;
        std::size_t save;  // in ChartContent::saves
        QString text;      // the value as the table writes it
    };
    QString key;   // what tells the country apart (its tag): a hidden line stays hidden by it
    QString name;  // for the legend and the tooltip
    QColor colour;
    std::size_t dash = 0;  // 0 solid with round points, then dashed, dotted, dash-dotted
    std::vector<Point> points;
};

enum class TimeScale { GameDays, FileSeconds };

// A save of the chart: where it stands on the time axis and what the tooltip calls it.
struct ChartSave {
    double time;
    QString title;  // "campaign-3.eug, 2 August 1647"
};

// What a chart draws: its saves, its lines, and the titles of its axes.
struct ChartContent {
    TimeScale scale = TimeScale::GameDays;
    QString timeTitle;   // "Game date"
    QString valueTitle;  // "Treasury"
    QString emptyText;   // shown when there is no line
    bool whole = false;  // the figure is a whole number: whole-number ticks
    std::vector<ChartSave> saves;
    std::vector<ChartLine> lines;
};

// A line chart of figures over time, drawn with QPainter: axes with round ticks and a margin
// inside them, a legend whose entries hide and show their lines when pressed, and at the save
// nearest the mouse every shown country's value there, highest first. Lines that meet are drawn
// a few pixels apart where they meet, so that none hides another; a line that shares its colour
// with another differs in its dash and the shape of its points.
class HistoryChart final : public QWidget {
    Q_OBJECT

public:
    explicit HistoryChart(QWidget* parent = nullptr);

    void SetContent(ChartContent content);
    const ChartContent& Content() const { return content_; }

    // The geometry of the chart as it is drawn now: the frame of the axes, and the part of it
    // the values map to (a margin inside).
    QRectF PlotRect() const { return plot_; }
    QRectF DataRect() const { return data_; }
    const Axis& TimeAxis() const { return timeAxis_; }
    const Axis& ValueAxis() const { return valueAxis_; }
    // Where point `point` of line `line` is drawn, set apart from the lines it meets.
    QPointF PointPosition(std::size_t line, std::size_t point) const;
    // The legend's entry of line `line`: a press there hides or shows the line.
    QRectF LegendEntry(std::size_t line) const;
    bool IsHidden(std::size_t line) const;
    // Whether the time axis writes its short labels, for want of room.
    bool ShortTimeLabels() const { return shortTimeLabels_; }
    // The save nearest the mouse, if it is near one, and the tooltip's text there.
    std::optional<std::size_t> HoveredSave() const { return hovered_; }
    QString HoverText() const;

    QSize sizeHint() const override { return {640, 400}; }
    QSize minimumSizeHint() const override { return {240, 160}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Places the plot, the legend and the axes in the widget's present size and font, and sets
    // apart the points of lines that meet.
    void Arrange();
    void SetHovered(std::optional<std::size_t> save, QPoint global);
    bool Shown(const ChartLine& line) const { return !hidden_.contains(line.key); }

    ChartContent content_;
    QSet<QString> hidden_;  // the keys of the lines hidden from the legend
    QRectF plot_;
    QRectF data_;
    QRectF legend_;
    Axis timeAxis_;
    Axis valueAxis_;
    bool shortTimeLabels_ = false;
    std::vector<std::vector<double>> dodge_;  // each point's vertical shift, in pixels
    std::optional<std::size_t> hovered_;
};

}  // namespace tovix::view

// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/historychart.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QToolTip>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>

namespace tovix::view {

namespace {

// Draws values over time as one line per country, with two axes, a legend that switches lines off
// and on, and a tooltip with the values at the save under the mouse. SetContent stores the data,
// and Arrange derives the layout from it: the axes, the rectangles of plot, data and legend, and
// the small offsets that part lines which meet. Painting and mouse handling read that layout, so a
// change of content, size, font or hidden lines has to run Arrange first. The hovered save is a
// position in content_.saves and is dropped when the content is replaced.
constexpr int kMargin = 10;
constexpr int kTickLength = 4;
constexpr int kLegendSwatch = 26;
constexpr double kInset = 8;  // the margin between the axes' frame and the values
constexpr double kPointRadius = 3;
constexpr double kLineWidth = 2;
constexpr double kApart = 3;        // how far apart lines that meet are drawn, in pixels
constexpr double kHoverReach = 12;  // how near the mouse must come to a save, in pixels

Qt::PenStyle DashStyle(std::size_t dash) {
    static constexpr std::array<Qt::PenStyle, 4> kStyles = {Qt::SolidLine, Qt::DashLine,
                                                            Qt::DotLine, Qt::DashDotLine};
    // The styles repeat after four: dash 5 is drawn as dash 1, a dashed line.
    return kStyles[dash % kStyles.size()];
}

// A point's mark: a circle, a square, a triangle or a diamond, as the line's dash.
void DrawMark(QPainter& painter, QPointF at, std::size_t dash, double r) {
    // Takes the same remainder as DashStyle, so a given dash pattern always comes with the same
    // shape.
    switch (dash % 4) {
        case 0:
            painter.drawEllipse(at, r, r);
            break;
        case 1:
            painter.drawRect(QRectF(at.x() - r, at.y() - r, 2 * r, 2 * r));
            break;
        case 2:
            // With r = 3 the triangle is 7.2 pixels wide and 6.9 high, and the diamond below
            // measures 8.4 each way, against 6 for the circle and the square.
            painter.drawPolygon(QPolygonF(
                {at + QPointF(0, -1.3 * r), at + QPointF(1.2 * r, r), at + QPointF(-1.2 * r, r)}));
            break;
        default:
            painter.drawPolygon(QPolygonF({at + QPointF(0, -1.4 * r), at + QPointF(1.4 * r, 0),
                                           at + QPointF(0, 1.4 * r), at + QPointF(-1.4 * r, 0)}));
            break;
    }
}

}  // namespace

HistoryChart::HistoryChart(QWidget* parent) : QWidget(parent) {
    // Without tracking, mouse moves arrive only while a button is held, and hovering would show
    // nothing.
    setMouseTracking(true);
    // Qt no longer clears the background, so paintEvent must fill the whole widget before it does
    // anything else.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void HistoryChart::SetContent(ChartContent content) {
    content_ = std::move(content);
    // The old position may lie beyond the new saves, and paintEvent and HoverText use it without a
    // range check.
    hovered_.reset();
    QToolTip::hideText();
    // Has to run before anything asks for a point: PointPosition looks up dodge_, which must have
    // an entry for each point of the new lines.
    Arrange();
    update();
}

QPointF HistoryChart::PointPosition(std::size_t line, std::size_t point) const {
    const ChartLine::Point& p = content_.lines.at(line).points.at(point);
    // The offset is vertical only, so a point always stands at its true time.
    return MapToPlot(data_, timeAxis_, valueAxis_, p.time, p.value) +
           QPointF(0, dodge_.at(line).at(point));
}

QRectF HistoryChart::LegendEntry(std::size_t line) const {
    // The 4 extra pixels must match those in the legend's height in Arrange. With text 15 pixels
    // high, entry 2 starts 38 pixels below the legend's top.
    const double height = fontMetrics().height() + 4;
    return {legend_.left(), legend_.top() + static_cast<double>(line) * height, legend_.width(),
            height};
}

bool HistoryChart::IsHidden(std::size_t line) const {
    return !Shown(content_.lines.at(line));
}

// The order of the steps matters: the value axis comes first because its labels set the plot's
// left edge, the plot's width then limits the time ticks, and the offsets at the end need both
// axes.
void HistoryChart::Arrange() {
    const QFontMetrics metrics = fontMetrics();
    const int lineHeight = metrics.height();
    // The ranges start inside out, so the first point sets both ends.
    double minTime = std::numeric_limits<double>::max(), maxTime = -minTime;
    double minValue = minTime, maxValue = -minValue;
    int legendWidth = 0;
    const bool anyShown = std::any_of(content_.lines.begin(), content_.lines.end(),
                                      [this](const ChartLine& l) { return Shown(l); });
    for (const ChartLine& line : content_.lines) {
        legendWidth = std::max(legendWidth, metrics.horizontalAdvance(line.name));
        for (const ChartLine::Point& p : line.points) {
            // Hidden lines count for the time range, so switching a line off does not change the
            // span of time shown.
            minTime = std::min(minTime, p.time);
            maxTime = std::max(maxTime, p.time);
            // The values of the lines shown set the axis; all of them while none is.
            if (anyShown && !Shown(line)) continue;
            minValue = std::min(minValue, p.value);
            maxValue = std::max(maxValue, p.value);
        }
    }
    // With no points the ranges are still inside out; they become the single value 0 before the
    // axes are made.
    if (minTime > maxTime) minTime = maxTime = 0;
    if (minValue > maxValue) minValue = maxValue = 0;

    // Room above the plot for the value's title and half a tick label.
    const int plotTop = kMargin + lineHeight / 2 + 4;
    // Leaves room below the plot for the tick, the time labels and the time title. At a height of
    // 400 with text 15 pixels high this is 352.
    const int plotBottom = height() - kMargin - 2 * lineHeight - kTickLength - 4;
    // The value axis takes a tick every three lines of text or so.
    const int valueTicks = std::max(2, (plotBottom - plotTop) / (3 * lineHeight));
    valueAxis_ = view::ValueAxis(minValue, maxValue, valueTicks, content_.whole);
    // The title counts too, as it is drawn from the left margin above the labels.
    int labelWidth = metrics.horizontalAdvance(content_.valueTitle);
    for (const Tick& tick : valueAxis_.ticks) {
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(tick.label));
    }
    // One margin is kept inside the legend and two between it and the plot. With names up to 80
    // pixels wide this is 136, so in a widget 600 wide the plot ends at 454 and the legend runs
    // from 474 to 590.
    const int legendRoom = content_.lines.empty() ? 0 : legendWidth + kLegendSwatch + 3 * kMargin;
    const double left = kMargin + labelWidth + kTickLength + 4;
    // A widget too narrow for labels and legend still gets a plot one pixel wide, not one with its
    // edges crossed.
    const double right = std::max(left + 1, static_cast<double>(width() - kMargin - legendRoom));
    plot_ = QRectF(QPointF(left, plotTop + lineHeight),
                   QPointF(right, std::max(plotTop + lineHeight + 1, plotBottom)));
    // The inset applies only where the plot is over 32 pixels each way; in a tiny plot it would
    // take most of the room or turn the rectangle inside out.
    data_ = plot_.width() > 4 * kInset && plot_.height() > 4 * kInset
                ? plot_.adjusted(kInset, kInset, -kInset, -kInset)
                : plot_;
    legend_ = QRectF(right + 2 * kMargin, plot_.top(), legendRoom - 2 * kMargin,
                     static_cast<double>(content_.lines.size()) * (lineHeight + 4));

    // A time tick wants room for its short label and half as much again.
    const bool days = content_.scale == TimeScale::GameDays;
    const int sample =
        metrics.horizontalAdvance(days ? QStringLiteral("Sep 0000") : FileTimeSample());
    // For 600 pixels and a sample 50 wide, 400 / 50 gives 8 ticks of 75 pixels each.
    const int timeTicks = std::max(1, static_cast<int>(data_.width() * 2 / 3) / sample);
    timeAxis_ = days ? GameDateAxis(minTime, maxTime, timeTicks)
                     : FileTimeAxis(minTime, maxTime, timeTicks);
    // The long labels where each has room for itself and a gap.
    shortTimeLabels_ = false;
    // A single pair of neighbours that stands too close switches all the labels to the short form,
    // so the axis never mixes the two.
    for (std::size_t i = 0; i + 1 < timeAxis_.ticks.size() && !shortTimeLabels_; ++i) {
        const double room = (timeAxis_.ticks[i + 1].value - timeAxis_.ticks[i].value) /
                            (timeAxis_.hi - timeAxis_.lo) * data_.width();
        // Labels are centred on their ticks, so each of the two reaches half its width into the
        // gap and the wider one bounds the sum. Labels of 70 and 60 pixels want 90, margins
        // included.
        const int wanted = std::max(metrics.horizontalAdvance(timeAxis_.ticks[i].label),
                                    metrics.horizontalAdvance(timeAxis_.ticks[i + 1].label));
        shortTimeLabels_ = wanted + 2 * kMargin > room;
    }

    // Lines that meet at a save: the points within kApart of each other are spread kApart apart
    // around where they meet, in the legend's order from the top.
    dodge_.assign(content_.lines.size(), {});
    // For each save, the line and point positions of the values shown there.
    std::vector<std::vector<std::pair<std::size_t, std::size_t>>> atSave(content_.saves.size());
    for (std::size_t l = 0; l < content_.lines.size(); ++l) {
        // Hidden lines get offsets of 0 as well, which keeps dodge_ in step with the points of
        // each line.
        dodge_[l].assign(content_.lines[l].points.size(), 0);
        if (!Shown(content_.lines[l])) continue;
        for (std::size_t p = 0; p < content_.lines[l].points.size(); ++p) {
            const std::size_t save = content_.lines[l].points[p].save;
            // A point whose save is not in the list keeps its true height and takes no part in the
            // spreading.
            if (save < atSave.size()) atSave[save].emplace_back(l, p);
        }
    }
    // The height without any offset, so that offsets already given do not influence the later
    // groups.
    const auto rawY = [this](std::pair<std::size_t, std::size_t> at) {
        const ChartLine::Point& p = content_.lines[at.first].points[at.second];
        return MapToPlot(data_, timeAxis_, valueAxis_, p.time, p.value).y();
    };
    for (auto& points : atSave) {
        std::stable_sort(points.begin(), points.end(),
                         [&](auto a, auto b) { return rawY(a) < rawY(b); });
        for (std::size_t first = 0; first < points.size();) {
            std::size_t end = first + 1;
            // Each point is compared with the one before it, not with the first of the group:
            // heights 100, 102 and 104 form one group although its ends are 4 apart.
            while (end < points.size() && rawY(points[end]) - rawY(points[end - 1]) < kApart) {
                ++end;
            }
            if (end - first > 1) {
                std::vector<std::pair<std::size_t, std::size_t>> group(points.begin() + first,
                                                                       points.begin() + end);
                // Pairs sort by line first, which gives the order of the legend. It replaces the
                // order by height within the group.
                std::sort(group.begin(), group.end());
                double middle = 0;
                for (const auto& at : group) middle += rawY(at);
                middle /= static_cast<double>(group.size());
                for (std::size_t k = 0; k < group.size(); ++k) {
                    // Two points at 100 and 101 meet at 100.5 and are drawn at 99 and 102. Three
                    // points stand 3 above, at and 3 below their middle.
                    const double y = middle + (static_cast<double>(k) -
                                               static_cast<double>(group.size() - 1) / 2.0) *
                                                  kApart;
                    dodge_[group[k].first][group[k].second] = y - rawY(group[k]);
                }
            }
            first = end;
        }
    }
}

void HistoryChart::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // All positions are in pixels of the current size, so none of them survives a resize.
    Arrange();
}

void HistoryChart::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Text sizes decide the margins and the number of ticks. The base class asks for the repaint,
    // and a palette change needs no new layout, as colours are read while painting.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) Arrange();
}

void HistoryChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    const QFontMetrics metrics = fontMetrics();
    const QColor text = palette().color(QPalette::Text);
    // Content without lines shows only its message, with no axes or legend. The background is
    // already filled by then.
    if (content_.lines.empty()) {
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, content_.emptyText);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);

    // Grid and ticks.
    QColor gridColor = text;
    gridColor.setAlpha(40);
    // A pen of width 0 is cosmetic: it draws one pixel wide under any scaling.
    const QPen gridPen(gridColor, 0);
    const QPen axisPen(text, 0);
    for (const Tick& tick : valueAxis_.ticks) {
        // Only the height is used, so any time on the axis would do. The time ticks below do the
        // same with the value.
        const double y = MapToPlot(data_, timeAxis_, valueAxis_, timeAxis_.lo, tick.value).y();
        painter.setPen(gridPen);
        painter.drawLine(QPointF(plot_.left(), y), QPointF(plot_.right(), y));
        painter.setPen(axisPen);
        painter.drawLine(QPointF(plot_.left() - kTickLength, y), QPointF(plot_.left(), y));
        const QRectF label(0, y - metrics.height() / 2.0, plot_.left() - kTickLength - 4,
                           metrics.height());
        painter.drawText(label, Qt::AlignRight | Qt::AlignVCenter, tick.label);
    }
    for (const Tick& tick : timeAxis_.ticks) {
        const double x = MapToPlot(data_, timeAxis_, valueAxis_, tick.value, valueAxis_.lo).x();
        painter.setPen(gridPen);
        painter.drawLine(QPointF(x, plot_.top()), QPointF(x, plot_.bottom()));
        painter.setPen(axisPen);
        painter.drawLine(QPointF(x, plot_.bottom()), QPointF(x, plot_.bottom() + kTickLength));
        const QString& label = shortTimeLabels_ ? tick.shortLabel : tick.label;
        const double labelWidth = metrics.horizontalAdvance(label) + 2;
        painter.drawText(QRectF(x - labelWidth / 2, plot_.bottom() + kTickLength + 2, labelWidth,
                                metrics.height()),
                         Qt::AlignCenter, label);
    }
    painter.setPen(axisPen);
    painter.drawLine(plot_.bottomLeft(), plot_.bottomRight());
    painter.drawLine(plot_.bottomLeft(), plot_.topLeft());
    // The titles: the value's above its axis, the time's below the time labels.
    painter.drawText(QRectF(kMargin, kMargin, width(), metrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, content_.valueTitle);
    painter.drawText(QRectF(plot_.left(), plot_.bottom() + kTickLength + 2 + metrics.height(),
                            plot_.width(), metrics.height()),
                     Qt::AlignCenter, content_.timeTitle);

    // The save under the mouse: a line across the plot.
    if (hovered_) {
        // The position needs no check here, as SetContent drops the hovered save along with the
        // old content.
        const double x =
            MapToPlot(data_, timeAxis_, valueAxis_, content_.saves[*hovered_].time, 0).x();
        painter.setPen(QPen(text, 0, Qt::DashLine));
        painter.drawLine(QPointF(x, plot_.top()), QPointF(x, plot_.bottom()));
    }

    // The lines, each with its points; the legend's first on top.
    painter.save();
    // Marks may reach 8 pixels past the plot at the top and the right, but only 1 past the two
    // axes, so they stay off the tick labels.
    painter.setClipRect(plot_.adjusted(-1, -kInset, kInset, 1));
    for (std::size_t l = content_.lines.size(); l-- > 0;) {
        const ChartLine& line = content_.lines[l];
        if (!Shown(line)) continue;
        QPainterPath path;
        for (std::size_t p = 0; p < line.points.size(); ++p) {
            const QPointF at = PointPosition(l, p);
            if (p == 0)
                path.moveTo(at);
            else
                path.lineTo(at);
        }
        painter.setPen(
            QPen(line.colour, kLineWidth, DashStyle(line.dash), Qt::FlatCap, Qt::RoundJoin));
        // The previous line leaves its colour as the brush, and drawPath would fill the area
        // enclosed by the path with it.
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        painter.setBrush(line.colour);
        painter.setPen(Qt::NoPen);
        for (std::size_t p = 0; p < line.points.size(); ++p) {
            // The points of the hovered save are drawn as rings: radius 5 instead of 3, filled
            // with the background.
            const bool ringed = hovered_ && line.points[p].save == *hovered_;
            if (ringed) {
                painter.setPen(QPen(line.colour, 2));
                painter.setBrush(palette().base());
            }
            DrawMark(painter, PointPosition(l, p), line.dash,
                     ringed ? kPointRadius + 2 : kPointRadius);
            // The following points of the line are solid again, so pen and brush go back to what
            // they were before the ring.
            if (ringed) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(line.colour);
            }
        }
    }
    // Also lifts the clip, which would otherwise cut off the legend beside the plot.
    painter.restore();

    // The legend: the line's stroke and mark, and the country's name; a hidden line's greyed.
    const QColor faded = palette().color(QPalette::PlaceholderText);
    for (std::size_t l = 0; l < content_.lines.size(); ++l) {
        const ChartLine& line = content_.lines[l];
        // The same rectangle that mousePressEvent tests, so the drawn entry is what a click hits.
        const QRectF entry = LegendEntry(l);
        const double y = entry.center().y();
        const QColor colour = Shown(line) ? line.colour : faded;
        painter.setPen(QPen(colour, kLineWidth, DashStyle(line.dash), Qt::FlatCap));
        // The stroke is 20 pixels long with the mark at its middle, which leaves 6 before the
        // name.
        painter.drawLine(QPointF(entry.left(), y), QPointF(entry.left() + kLegendSwatch - 6, y));
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        DrawMark(painter, QPointF(entry.left() + (kLegendSwatch - 6) / 2.0, y), line.dash,
                 kPointRadius);
        painter.setPen(Shown(line) ? text : faded);
        QFont font = painter.font();
        font.setStrikeOut(!Shown(line));
        painter.setFont(font);
        painter.drawText(QRectF(entry.left() + kLegendSwatch, entry.top(),
                                entry.width() - kLegendSwatch, entry.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, line.name);
        font.setStrikeOut(false);
        painter.setFont(font);
    }
}

QString HistoryChart::HoverText() const {
    if (!hovered_) return {};
    // Every shown country's value at the save, highest first.
    std::vector<std::pair<const ChartLine*, const ChartLine::Point*>> values;
    // The lines are gathered in the legend's order, and the stable sort keeps that order for equal
    // values. A line without a point at this save is left out.
    for (const ChartLine& line : content_.lines) {
        if (!Shown(line)) continue;
        for (const ChartLine::Point& p : line.points) {
            if (p.save == *hovered_) values.emplace_back(&line, &p);
        }
    }
    std::stable_sort(values.begin(), values.end(), [](const auto& a, const auto& b) {
        return a.second->value > b.second->value;
    });
    QString text = content_.saves[*hovered_].title;
    for (const auto& [line, point] : values) {
        text += QLatin1Char('\n') + line->name + QStringLiteral(": ") + point->text;
    }
    return text;
}

void HistoryChart::mouseMoveEvent(QMouseEvent* event) {
    std::optional<std::size_t> nearest;
    const QPointF at = event->position();
    // The area takes in the same 8 pixels above and to the right of the plot as the clip in
    // paintEvent.
    if (!content_.lines.empty() && plot_.adjusted(0, -kInset, kInset, 0).contains(at)) {
        double best = kHoverReach;
        for (std::size_t s = 0; s < content_.saves.size(); ++s) {
            const double x = MapToPlot(data_, timeAxis_, valueAxis_, content_.saves[s].time, 0).x();
            // Only the sideways distance counts. With saves at 100 and 110 the mouse at 104 picks
            // the first, 4 away against 6. A distance of exactly 12 still counts, and of two
            // equally near saves the later wins.
            if (std::abs(x - at.x()) <= best) {
                best = std::abs(x - at.x());
                nearest = s;
            }
        }
    }
    // Called also when no save is near, which takes away the marker and the tooltip.
    SetHovered(nearest, event->globalPosition().toPoint());
    QWidget::mouseMoveEvent(event);
}

void HistoryChart::mousePressEvent(QMouseEvent* event) {
    for (std::size_t l = 0; l < content_.lines.size(); ++l) {
        if (event->button() != Qt::LeftButton || !LegendEntry(l).contains(event->position())) {
            continue;
        }
        const QString& key = content_.lines[l].key;
        // Lines are remembered by key, not by position, and SetContent leaves the set alone, so a
        // choice carries over to new content with the same keys.
        if (!hidden_.remove(key)) hidden_.insert(key);
        // The value axis follows the lines shown, and a line switched off no longer pushes others
        // apart, so the layout is made anew before the repaint.
        Arrange();
        update();
        return;
    }
    QWidget::mousePressEvent(event);
}

void HistoryChart::leaveEvent(QEvent* event) {
    // Once the mouse has left there are no more moves that could clear the marker.
    SetHovered(std::nullopt, {});
    QWidget::leaveEvent(event);
}

void HistoryChart::SetHovered(std::optional<std::size_t> save, QPoint global) {
    // Moves that stay near the same save end here, without a repaint or a new tooltip for each
    // pixel.
    if (save == hovered_) return;
    // Must be set before HoverText is called, which reads the save from here.
    hovered_ = save;
    if (hovered_) {
        QToolTip::showText(global, HoverText(), this);
    } else {
        QToolTip::hideText();
    }
    update();
}

}  // namespace tovix::view

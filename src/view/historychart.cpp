// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/historychart.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <algorithm>
#include <array>
#include <limits>

namespace tovix::view {

namespace {

constexpr int kMargin = 10;
constexpr int kTickLength = 4;
constexpr int kLegendSwatch = 18;
constexpr double kPointRadius = 3;
constexpr double kHoverReach = 8;  // how near the mouse must come to a point, in pixels

}  // namespace

HistoryChart::HistoryChart(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QColor HistoryChart::LineColor(std::size_t line) {
    // Ten colours told apart also by most players with a colour vision deficiency.
    static constexpr std::array<QRgb, 10> kColors = {0x1f77b4, 0xd62728, 0x2ca02c, 0xff7f0e,
                                                     0x9467bd, 0x8c564b, 0xe377c2, 0x7f7f7f,
                                                     0xbcbd22, 0x17becf};
    return QColor::fromRgb(kColors[line % kColors.size()]);
}

void HistoryChart::SetContent(ChartContent content) {
    content_ = std::move(content);
    hovered_.reset();
    QToolTip::hideText();
    Arrange();
    update();
}

QPointF HistoryChart::PointPosition(std::size_t line, std::size_t point) const {
    const ChartLine::Point& p = content_.lines.at(line).points.at(point);
    return MapToPlot(plot_, timeAxis_, valueAxis_, p.time, p.value);
}

void HistoryChart::Arrange() {
    const QFontMetrics metrics = fontMetrics();
    const int lineHeight = metrics.height();
    double minTime = std::numeric_limits<double>::max(), maxTime = -minTime;
    double minValue = minTime, maxValue = -minTime;
    int legendWidth = 0;
    for (const ChartLine& line : content_.lines) {
        legendWidth = std::max(legendWidth, metrics.horizontalAdvance(line.name));
        for (const ChartLine::Point& p : line.points) {
            minTime = std::min(minTime, p.time);
            maxTime = std::max(maxTime, p.time);
            minValue = std::min(minValue, p.value);
            maxValue = std::max(maxValue, p.value);
        }
    }
    if (minTime > maxTime) minTime = maxTime = minValue = maxValue = 0;

    // The value axis takes a tick every three lines of text or so.
    // Room above the plot for the value's title and half a tick label.
    const int plotTop = kMargin + lineHeight / 2 + 4;
    const int plotBottom = height() - kMargin - 2 * lineHeight - kTickLength - 4;
    const int valueTicks = std::max(2, (plotBottom - plotTop) / (3 * lineHeight));
    valueAxis_ = view::ValueAxis(minValue, maxValue, valueTicks);
    int labelWidth = metrics.horizontalAdvance(content_.valueTitle);
    for (const Tick& tick : valueAxis_.ticks) {
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(tick.label));
    }
    const int legendRoom = content_.lines.empty() ? 0 : legendWidth + kLegendSwatch + 3 * kMargin;
    const double left = kMargin + labelWidth + kTickLength + 4;
    const double right = std::max(left + 1, static_cast<double>(width() - kMargin - legendRoom));
    plot_ = QRectF(QPointF(left, plotTop + lineHeight),
                   QPointF(right, std::max(plotTop + lineHeight + 1, plotBottom)));
    legend_ = QRectF(right + 2 * kMargin, plot_.top(), legendRoom - 2 * kMargin,
                     static_cast<double>(content_.lines.size()) * lineHeight);

    // A time tick wants room for its label and as much again.
    const int sample = metrics.horizontalAdvance(content_.scale == TimeScale::GameDays
                                                     ? QStringLiteral("0000-00")
                                                     : QStringLiteral("00-00 00:00"));
    const int timeTicks = std::max(1, static_cast<int>(plot_.width()) / (2 * sample));
    timeAxis_ = content_.scale == TimeScale::GameDays ? GameDateAxis(minTime, maxTime, timeTicks)
                                                      : FileTimeAxis(minTime, maxTime, timeTicks);
}

void HistoryChart::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Arrange();
}

void HistoryChart::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) Arrange();
}

void HistoryChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    const QFontMetrics metrics = fontMetrics();
    const QColor text = palette().color(QPalette::Text);
    if (content_.lines.empty()) {
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, content_.emptyText);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);

    // Grid and ticks.
    QColor gridColor = text;
    gridColor.setAlpha(40);
    const QPen gridPen(gridColor, 0);
    const QPen axisPen(text, 0);
    painter.setPen(text);
    for (const Tick& tick : valueAxis_.ticks) {
        const double y = MapToPlot(plot_, timeAxis_, valueAxis_, timeAxis_.lo, tick.value).y();
        painter.setPen(gridPen);
        painter.drawLine(QPointF(plot_.left(), y), QPointF(plot_.right(), y));
        painter.setPen(axisPen);
        painter.drawLine(QPointF(plot_.left() - kTickLength, y), QPointF(plot_.left(), y));
        const QRectF label(0, y - metrics.height() / 2.0, plot_.left() - kTickLength - 4,
                           metrics.height());
        painter.drawText(label, Qt::AlignRight | Qt::AlignVCenter, tick.label);
    }
    for (const Tick& tick : timeAxis_.ticks) {
        const double x = MapToPlot(plot_, timeAxis_, valueAxis_, tick.value, valueAxis_.lo).x();
        painter.setPen(gridPen);
        painter.drawLine(QPointF(x, plot_.top()), QPointF(x, plot_.bottom()));
        painter.setPen(axisPen);
        painter.drawLine(QPointF(x, plot_.bottom()), QPointF(x, plot_.bottom() + kTickLength));
        const double labelWidth = metrics.horizontalAdvance(tick.label) + 2;
        painter.drawText(QRectF(x - labelWidth / 2, plot_.bottom() + kTickLength + 2, labelWidth,
                                metrics.height()),
                         Qt::AlignCenter, tick.label);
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

    // The lines, each with its points; then the one under the mouse, ringed.
    painter.save();
    painter.setClipRect(
        plot_.adjusted(-kPointRadius - 1, -kPointRadius - 1, kPointRadius + 1, kPointRadius + 1));
    for (std::size_t l = 0; l < content_.lines.size(); ++l) {
        const ChartLine& line = content_.lines[l];
        const QColor color = LineColor(l);
        QPainterPath path;
        for (std::size_t p = 0; p < line.points.size(); ++p) {
            const QPointF at = PointPosition(l, p);
            if (p == 0)
                path.moveTo(at);
            else
                path.lineTo(at);
        }
        painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        painter.setBrush(color);
        painter.setPen(Qt::NoPen);
        for (std::size_t p = 0; p < line.points.size(); ++p) {
            painter.drawEllipse(PointPosition(l, p), kPointRadius, kPointRadius);
        }
    }
    if (hovered_) {
        painter.setPen(QPen(LineColor(hovered_->first), 2));
        painter.setBrush(palette().base());
        painter.drawEllipse(PointPosition(hovered_->first, hovered_->second), kPointRadius + 2,
                            kPointRadius + 2);
    }
    painter.restore();

    // The legend: a swatch of the line's colour and the country's name.
    for (std::size_t l = 0; l < content_.lines.size(); ++l) {
        const double y = legend_.top() + (static_cast<double>(l) + 0.5) * metrics.height();
        painter.setPen(QPen(LineColor(l), 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(legend_.left(), y),
                         QPointF(legend_.left() + kLegendSwatch - 4, y));
        painter.setPen(text);
        painter.drawText(QRectF(legend_.left() + kLegendSwatch, y - metrics.height() / 2.0,
                                legend_.width() - kLegendSwatch, metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, content_.lines[l].name);
    }
}

void HistoryChart::mouseMoveEvent(QMouseEvent* event) {
    std::optional<std::pair<std::size_t, std::size_t>> nearest;
    double best = kHoverReach * kHoverReach;
    const QPointF at = event->position();
    for (std::size_t l = 0; l < content_.lines.size(); ++l) {
        for (std::size_t p = 0; p < content_.lines[l].points.size(); ++p) {
            const QPointF d = PointPosition(l, p) - at;
            const double distance = QPointF::dotProduct(d, d);
            if (distance <= best) {
                best = distance;
                nearest = std::make_pair(l, p);
            }
        }
    }
    SetHovered(nearest, event->globalPosition().toPoint());
    QWidget::mouseMoveEvent(event);
}

void HistoryChart::leaveEvent(QEvent* event) {
    SetHovered(std::nullopt, {});
    QWidget::leaveEvent(event);
}

void HistoryChart::SetHovered(std::optional<std::pair<std::size_t, std::size_t>> hovered,
                              QPoint global) {
    if (hovered == hovered_) return;
    hovered_ = hovered;
    if (hovered_) {
        const ChartLine& line = content_.lines[hovered_->first];
        QToolTip::showText(global,
                           line.name + QLatin1Char('\n') + line.points[hovered_->second].tip, this);
    } else {
        QToolTip::hideText();
    }
    update();
}

}  // namespace tovix::view

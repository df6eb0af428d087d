// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolicons.h"

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPolygon>

#include "view/celldelegate.h"

namespace tovix::app {

namespace {

// A 16 x 16 glyph drawn by `draw`, at 1x and 2x: a grey-edged white sheet first, then the rest.
template <typename Draw>
QIcon DrawnIcon(QRect sheet, Draw draw) {
    QIcon icon;
    for (const int scale : {1, 2}) {
        QPixmap pixmap(16 * scale, 16 * scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        // `draw` works in 16 x 16 units at either scale: on the 32-pixel pixmap each unit covers
        // two pixels, pen widths included.
        painter.scale(scale, scale);
        painter.setPen(QColor(96, 96, 96));
        painter.setBrush(Qt::white);
        painter.drawRect(sheet);
        draw(painter);
        // Painting must have ended before the icon takes the pixmap, since a pixmap is not to be
        // copied while a painter is active on it.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace

QIcon ToolIcon(const char* themeName, const char* resource) {
    return QIcon::fromTheme(QString::fromLatin1(themeName),
                            QIcon(QStringLiteral(":/icons/") + QString::fromLatin1(resource)));
}

QIcon ChangesIcon() {
    return DrawnIcon(QRect(1, 2, 13, 11), [](QPainter& painter) {
        // Without this the grey pen of the sheet would outline both triangles.
        painter.setPen(Qt::NoPen);
        painter.setBrush(view::CellDelegate::kGoodNews);
        painter.drawPolygon(QPolygon({QPoint(15, 0), QPoint(7, 0), QPoint(15, 8)}));
        painter.setBrush(view::CellDelegate::kBadNews);
        // The lower triangle's legs are one unit shorter than the upper one's, so the two meet
        // only in the point (15, 8).
        painter.drawPolygon(QPolygon({QPoint(15, 15), QPoint(8, 15), QPoint(15, 8)}));
    });
}

QIcon TableIcon() {
    return DrawnIcon(QRect(0, 1, 11, 13), [](QPainter& painter) {
        // The rows use the grey pen that DrawnIcon left set, so they come before the pen is
        // switched off.
        for (const int y : {4, 7, 10}) painter.drawLine(2, y, 9, y);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(32, 96, 192));
        // The shaft starts on the sheet at x = 8 and the head's tip reaches x = 16, past the
        // sheet's edge at 11.
        painter.drawPolygon(QPolygon({QPoint(8, 6), QPoint(12, 6), QPoint(12, 3), QPoint(16, 8),
                                      QPoint(12, 13), QPoint(12, 10), QPoint(8, 10)}));
    });
}

QIcon HistoryIcon() {
    return DrawnIcon(QRect(0, 1, 15, 13), [](QPainter& painter) {
        // Set only now, after the sheet is drawn, so that the slanted lines are smoothed and the
        // sheet's edges stay sharp.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(32, 96, 192), 1.5));
        painter.drawPolyline(QPolygon({QPoint(2, 11), QPoint(6, 7), QPoint(9, 9), QPoint(13, 3)}));
        painter.setPen(QPen(view::CellDelegate::kBadNews, 1.5));
        // y grows downwards: this line ends at 12 and so falls, while the first one goes from 11
        // up to 3.
        painter.drawPolyline(QPolygon({QPoint(2, 6), QPoint(6, 9), QPoint(9, 8), QPoint(13, 12)}));
    });
}

}  // namespace tovix::app

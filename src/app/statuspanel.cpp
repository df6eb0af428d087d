// SPDX-License-Identifier: GPL-3.0-or-later
#include "statuspanel.h"

#include <QPainter>
#include <QStyle>

namespace tovix::app {

QString StatusPanel::ShownText() const {
    const int room = contentsRect().width() - 2 * margin();
    return fontMetrics().elidedText(text(), Qt::ElideRight, room);
}

void StatusPanel::paintEvent(QPaintEvent* event) {
    if (fontMetrics().horizontalAdvance(text()) <= contentsRect().width() - 2 * margin()) {
        QLabel::paintEvent(event);  // it fits: drawn as any label
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, room, static_cast<int>(alignment()), palette(), isEnabled(),
                          ShownText(), foregroundRole());
}

}  // namespace tovix::app

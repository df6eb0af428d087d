// SPDX-License-Identifier: GPL-3.0-or-later
#include "gridheader.h"

#include <QPainter>
#include <QPolygon>

namespace tovix::view {

GridHeader::GridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setTextElideMode(Qt::ElideNone);
    setSortIndicatorShown(false);  // the style's indicator would take room beside the text
    setHighlightSections(false);
    setSectionsClickable(false);
    setSectionsMovable(false);
    setStretchLastSection(false);
    setMinimumSectionSize(1);
}

void GridHeader::SetSortMark(int section, Qt::SortOrder order, bool byChange) {
    byChange_ = byChange;
    setSortIndicator(section, order);
    viewport()->update();
}

void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    QHeaderView::paintSection(painter, rect, logicalIndex);
    if (logicalIndex != sortIndicatorSection()) return;
    // Seven pixels wide and four high, in the two pixels above the text.
    const int middle = rect.left() + (rect.width() - 1) / 2;
    const int top = rect.top() + 1;
    const bool up = sortIndicatorOrder() == Qt::AscendingOrder;
    const int tip = up ? top : top + 3;
    const int base = up ? top + 3 : top;
    painter->save();
    painter->setClipRect(rect);  // the style may leave the clip on the label
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(palette().color(QPalette::ButtonText));
    const QPolygon chevron(
        {QPoint(middle - 3, base), QPoint(middle, tip), QPoint(middle + 3, base)});
    if (byChange_) {
        painter->setBrush(palette().color(QPalette::ButtonText));
        painter->drawPolygon(chevron);
    } else {
        painter->drawPolyline(chevron);
    }
    painter->restore();
}

}  // namespace tovix::view

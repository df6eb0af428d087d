// SPDX-License-Identifier: GPL-3.0-or-later
#include "celldelegate.h"

#include <QPainter>
#include <QPolygon>

#include "table/columns.h"
#include "view/countrymodel.h"

namespace tovix::view {

namespace {

// The change marker: a small right-angled triangle in the cell's right corner, at the top for a
// rise and at the bottom for a fall, inside the cell, so that it takes no width of its own.
void PaintChangeMarker(QPainter* painter, const QRect& cell, table::Trend trend,
                       const QColor& colour) {
    constexpr int kSize = 5;
    const int right = cell.right() - 1;  // clear of the grid line
    const QPoint corner =
        trend == table::Trend::Rise ? QPoint(right, cell.top()) : QPoint(right, cell.bottom() - 1);
    const int towardInside = trend == table::Trend::Rise ? kSize : -kSize;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(Qt::NoPen);
    painter->setBrush(colour);
    painter->drawPolygon(
        QPolygon({corner, corner - QPoint(kSize, 0), corner + QPoint(0, towardInside)}));
    painter->restore();
}

}  // namespace

const QColor CellDelegate::kGoodNews(0, 150, 0);
const QColor CellDelegate::kBadNews(210, 0, 0);
const QColor CellDelegate::kNewCountry(0, 90, 220);

CellDelegate::CellDelegate(QIcon mark, QObject* parent)
    : QStyledItemDelegate(parent), mark_(std::move(mark)) {}

void CellDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.column() < save::kFixedColumns) {
        option->backgroundBrush = option->palette.button();
        option->palette.setColor(QPalette::Text, option->palette.color(QPalette::ButtonText));
    }
}

void CellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    if (index.column() == save::ColumnIndex(save::Column::Mark) &&
        index.data(CountryModel::MarkedRole).toBool()) {
        // The 16-pixel tick sits one pixel inside the 18-pixel cell.
        mark_.paint(painter, QRect(option.rect.topLeft() + QPoint(1, 1), QSize(16, 16)));
    }
    const auto trend = static_cast<table::Trend>(index.data(CountryModel::ChangeRole).toInt());
    if (trend == table::Trend::Same) return;
    QColor colour;
    if (index.column() == save::ColumnIndex(save::Column::Tag)) {
        colour = kNewCountry;
    } else if (const table::ColumnFacts* facts = table::FactsOf(index.column())) {
        // Whether a rise is good news is the column's: a rising badboy or inflation is bad news.
        const bool rise = trend == table::Trend::Rise;
        colour = rise == facts->riseIsGood ? kGoodNews : kBadNews;
    } else {
        return;
    }
    PaintChangeMarker(painter, option.rect, trend, colour);
}

}  // namespace tovix::view

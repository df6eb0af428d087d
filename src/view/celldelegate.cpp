#include "celldelegate.h"

#include <QPainter>

#include "view/countrymodel.h"

namespace tovix::view {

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
}

}  // namespace tovix::view

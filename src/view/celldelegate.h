#pragma once

#include <QIcon>
#include <QStyledItemDelegate>

namespace tovix::view {

// Draws the grid's cells: the style paints each cell from the model's font (bold for major
// powers) and alignment (names left, everything else centred); the mark and tag columns get the
// button-face background of fixed cells, and marked countries the red tick in the mark column.
class CellDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    // `mark` is the 16 x 16 tick drawn for marked countries.
    explicit CellDelegate(QIcon mark, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    QIcon mark_;
};

}  // namespace tovix::view

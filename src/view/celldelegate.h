// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QStyledItemDelegate>

namespace tovix::view {

// Draws the grid's cells: the style paints each cell from the model's font (bold for major
// powers) and alignment (names left, everything else centred); the mark and tag columns get the
// button-face background of fixed cells, and marked countries the red tick in the mark column.
// A figure that moved since the previous table gets a small triangle in its right corner (at the
// top for a rise, at the bottom for a fall; green for good news, red for bad, and a rising
// badboy is bad news); the tag of a new country a blue one.
class CellDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    static const QColor kGoodNews;
    static const QColor kBadNews;
    static const QColor kNewCountry;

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

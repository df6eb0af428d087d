#pragma once

#include <QHeaderView>

namespace tovix::view {

// The grid's header row. Texts are never elided: the columns are fitted to them. The sort
// indicator takes no width of its own: a small chevron centred above the text of the column
// that leads the order, pointing up when the column ascends and down when it descends.
class GridHeader final : public QHeaderView {
    Q_OBJECT

public:
    explicit GridHeader(QWidget* parent = nullptr);

    // The column that leads the order and its direction; -1 shows no chevron.
    void SetSortMark(int section, Qt::SortOrder order);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

}  // namespace tovix::view

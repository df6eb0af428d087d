// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHeaderView>

namespace tovix::view {

// The grid's header row. Texts are never elided: the columns are fitted to them. The sort
// indicator takes no width of its own: a small chevron centred above the text of the column
// that leads the order, pointing up when the column ascends and down when it descends; a solid
// triangle instead when the order is by the change of the column's figure.
class GridHeader final : public QHeaderView {
    Q_OBJECT

public:
    explicit GridHeader(QWidget* parent = nullptr);

    // The column that leads the order and its direction, and whether the order is by the change
    // of that column's figure; -1 shows no mark.
    void SetSortMark(int section, Qt::SortOrder order, bool byChange = false);
    bool SortMarkByChange() const { return byChange_; }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    bool byChange_ = false;
};

}  // namespace tovix::view

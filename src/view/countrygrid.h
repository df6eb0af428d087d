#pragma once

#include <QTableView>

class QAction;

namespace tovix::view {

// The country grid: a table view whose first two columns (the mark and the tag) stay in place
// while the rest scrolls sideways, drawn by an overlaid second view that shares the model and
// the selection. Every mouse press on a cell or a header section, with any button, is reported
// in the grid's own numbering: row 0 is the header row, row r >= 1 the model's row r - 1, and
// -1, -1 a press on no cell. A left press on a resizable header edge resizes instead.
class CountryGrid final : public QTableView {
    Q_OBJECT

public:
    static constexpr int kFixedColumns = 2;

    explicit CountryGrid(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    void setItemDelegate(QAbstractItemDelegate* delegate);

    QTableView* frozenView() const { return frozen_; }
    QAction* copyAction() const { return copy_; }

    // The grid's hit test for a point in the coordinates of `source` (one of the views'
    // viewports or headers): the column and row, or -1, -1 on no cell.
    QPoint HitTest(const QWidget* source, QPoint pos) const;

    // The selected cells as tab-separated text, one line per row, each line led by the row's
    // fixed cells ("*" for a marked country, then the tag).
    QString SelectionText() const;

signals:
    void cellPressed(int column, int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void updateGeometries() override;

private:
    void SetUpFrozenView();
    void UpdateFrozenGeometry();
    int FrozenWidth() const;
    bool OnResizeHandle(const class QHeaderView* header, QPoint pos) const;

    QTableView* frozen_ = nullptr;
    QAction* copy_ = nullptr;
};

}  // namespace tovix::view

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QTableView>
#include <string>
#include <vector>

#include "save/countryrec.h"
#include "view/columnsizing.h"
#include "view/countrymodel.h"

class QAction;
class QMenu;

namespace tovix::view {

class CountryModel;
class GridHeader;

// The country grid: a table view of its own CountryModel, whose first two columns (the mark and
// the tag) stay in place while the rest scrolls sideways, drawn by an overlaid second view that
// shares the model and the selection. It sets up its own looks: 18-pixel rows, the bold grid
// font, the header with its sort chevron, fixed columns that the mouse cannot resize, and the
// cell delegate. Every mouse press on a cell or a header section, with any button, is reported
// in the grid's own numbering: row 0 is the header row, row r >= 1 the model's row r - 1, and
// -1, -1 a press on no cell; Space is reported as a press on the current row's mark cell. A left
// press on a resizable header edge resizes instead. It scrolls sideways by whole columns, as
// spreadsheets do: a scrolling column is never partly covered by the fixed ones, so no number shows
// with its first digits cut off.
class CountryGrid final : public QTableView {
    Q_OBJECT

public:
    static constexpr int kFixedColumns = save::kFixedColumns;
    // Rows are 18 pixels high; the view's sections also hold the 1-pixel grid line.
    static constexpr int kRowHeight = 18;
    static constexpr int kGridLine = 1;

    // `mark` is the 16 x 16 tick drawn for marked countries.
    explicit CountryGrid(const QIcon& mark, QWidget* parent = nullptr);

    CountryModel* TableModel() const { return model_; }
    QTableView* FrozenView() const { return frozen_; }
    QAction* CopyAction() const { return copy_; }
    QAction* CopyWithHeadersAction() const { return copyWithHeaders_; }
    // The widths of the texts measured for the columns so far (see FitColumns).
    TextWidths& MeasuredWidths() { return textWidths_; }

    // Shows `countries` in list order, with the chevron on the column of `sortKey` (the first
    // level after the mark), and with `extras` a filtered table or the changes since the
    // previous one. The grid becomes visible; when the table gains its first country row, the
    // current cell moves to the first country's name. The selected cells and the current cell
    // stay with their countries wherever these now stand, and leave with those no longer shown.
    void ShowTable(const save::CountryList& countries, char decimalSymbol, int sortKey,
                   TableExtras extras = {});

    // The grid's hit test for a point in the coordinates of `source` (one of the views'
    // viewports or headers): the column and row, or -1, -1 on no cell.
    QPoint HitTest(const QWidget* source, QPoint pos) const;

    // The selected cells as tab-separated text, one line per row, each line led by the row's
    // fixed cells ("*" for a marked country, then the tag); with `headers`, the header texts of
    // the same columns come first.
    QString SelectionText(bool headers = false) const;

signals:
    // A press on a cell; `secondOfDoubleClick` for the second press of a double click.
    void CellPressed(int column, int row, bool secondOfDoubleClick);
    // The context menu of a cell in `column` is about to show, with the copy entries; the
    // window may add its own.
    void CellMenuAboutToShow(QMenu* menu, int column);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Space marks or unmarks the current row's country, as a press on its mark cell does.
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void updateGeometries() override;

private:
    void SetUpLooks(QTableView* view, GridHeader* header);
    void SetUpFrozenView();
    void UpdateFrozenGeometry();
    int FrozenWidth() const;
    // The sideways scroll positions at which a scrolling column starts right at the fixed
    // columns' edge, so that none lies half under them: the one nearest `value` upwards or
    // downwards, within the range that shows the last column whole.
    int ColumnScrollStop(int value, bool upwards) const;
    void SnapSidewaysScroll(int value);
    bool OnResizeHandle(const QHeaderView* header, QPoint pos) const;
    void CopySelection(bool headers) const;

    // A cell named by its country: the tag, the how-many-th record of that tag in the table
    // (0 for the first), and the column.
    struct CountryCell {
        std::string tag;
        int nth = 0;
        int column = 0;
        friend bool operator==(const CountryCell&, const CountryCell&) = default;
    };
    // The country cells of the shown cells `indexes`, in their order.
    std::vector<CountryCell> CountryCells(const QModelIndexList& indexes) const;
    // Selects `selected` and makes `current` the current cell, where their countries are shown.
    void PickCountryCells(const std::vector<CountryCell>& selected,
                          const std::vector<CountryCell>& current);

    CountryModel* model_ = nullptr;
    GridHeader* header_ = nullptr;
    QTableView* frozen_ = nullptr;
    GridHeader* frozenHeader_ = nullptr;
    QAction* copy_ = nullptr;
    QAction* copyWithHeaders_ = nullptr;
    TextWidths textWidths_;
    int sidewaysScroll_ = 0;  // the last sideways scroll position, a column stop
};

}  // namespace tovix::view

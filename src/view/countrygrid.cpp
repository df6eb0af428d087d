// SPDX-License-Identifier: GPL-3.0-or-later
#include "countrygrid.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "view/celldelegate.h"
#include "view/countrymodel.h"
#include "view/gridheader.h"

namespace tovix::view {

// Shows the country table in two views: the grid itself, and a second table laid over its left
// edge that shows just the fixed columns and shares the grid's model, selection and delegate.
// Signals between headers and scroll bars keep the two in step, and sideways scrolling rests on
// column starts. ShowTable refills the model and finds the picked cells again by country, since
// rows may change places. Presses on either table or header pass through eventFilter and leave as
// CellPressed, with header presses as row 0. The constructor sets the model and delegate before
// the overlay, which takes them over.
CountryGrid::CountryGrid(const QIcon& mark, QWidget* parent)
    : QTableView(parent),
      model_(new CountryModel(this)),
      header_(new GridHeader(this)),
      frozen_(new QTableView(this)),
      frozenHeader_(new GridHeader(frozen_)) {
    setHorizontalHeader(header_);
    setModel(model_);
    SetUpLooks(this, header_);
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerPixel);
    // The mark and tag columns are fixed: their width follows the texts, not the mouse.
    header_->setSectionResizeMode(QHeaderView::Interactive);
    // The per-column mode needs the sections that setModel created, and has to follow the mode for
    // the whole header, which would overwrite it.
    for (int c = 0; c < kFixedColumns; ++c) header_->setSectionResizeMode(c, QHeaderView::Fixed);
    setItemDelegate(new CellDelegate(mark, this));
    SetUpFrozenView();

    copy_ = new QAction(tr("Copy"), this);
    copy_->setObjectName(QStringLiteral("actionCopy"));
    copy_->setShortcut(QKeySequence::Copy);
    // The shortcut works only while the focus is in the grid or a child of it, so other widgets of
    // the window keep their own copy key.
    copy_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(copy_, &QAction::triggered, this, [this] { CopySelection(false); });
    addAction(copy_);
    copyWithHeaders_ = new QAction(tr("Copy with headers"), this);
    copyWithHeaders_->setObjectName(QStringLiteral("actionCopyWithHeaders"));
    connect(copyWithHeaders_, &QAction::triggered, this, [this] { CopySelection(true); });
    addAction(copyWithHeaders_);

    // A press on a header sorts, with any button: the header has no menu to open as well.
    header_->setContextMenuPolicy(Qt::NoContextMenu);
    frozenHeader_->setContextMenuPolicy(Qt::NoContextMenu);

    // Mouse events go to the viewport of a scroll area, not to the view around it, so the filter
    // sits on all four viewports. Without the frozen ones, presses on the fixed columns would not
    // be reported.
    for (QWidget* source :
         {viewport(), header_->viewport(), frozen_->viewport(), frozenHeader_->viewport()}) {
        source->installEventFilter(this);
    }
}

// Both views go through here because they stand side by side: a row or header height set in only
// one of them would put their rows out of line.
void CountryGrid::SetUpLooks(QTableView* view, GridHeader* header) {
    const QFont font = CountryModel::GridFont();
    view->setFont(font);
    view->setEditTriggers(NoEditTriggers);
    view->setSelectionMode(ExtendedSelection);
    view->setSelectionBehavior(SelectItems);
    view->setWordWrap(false);
    view->setShowGrid(true);
    view->verticalHeader()->hide();
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The minimum is lowered along with the default size, as a minimum taken from the font or
    // style could be larger than the row height. Each section includes its grid line, which is
    // drawn inside it.
    view->verticalHeader()->setMinimumSectionSize(kRowHeight + kGridLine);
    view->verticalHeader()->setDefaultSectionSize(kRowHeight + kGridLine);
    header->setFont(font);
    // Room above the text for the sort chevron.
    header->setFixedHeight(kRowHeight + kGridLine + 5);
}

void CountryGrid::SetUpFrozenView() {
    frozen_->setObjectName(QStringLiteral("FrozenColumns"));
    frozen_->setHorizontalHeader(frozenHeader_);
    frozen_->setModel(model_);
    // This has to follow setModel, which gives the view a selection model of its own. With the
    // shared one, a row selected across the edge of the fixed columns is one selection, and the
    // current cell is the same in both views.
    frozen_->setSelectionModel(selectionModel());
    SetUpLooks(frozen_, frozenHeader_);
    frozen_->setItemDelegate(itemDelegate());
    // Keys stay with the main grid, whose keyPressEvent and moveCursor handle them.
    frozen_->setFocusPolicy(Qt::NoFocus);
    // The bars are hidden but still hold a range and a value, which the connections below rely on.
    frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollMode(ScrollPerPixel);
    frozen_->setFrameShape(QFrame::NoFrame);
    frozen_->setContextMenuPolicy(Qt::NoContextMenu);
    frozenHeader_->setSectionResizeMode(QHeaderView::Fixed);
    // The main viewport goes beneath the overlay, so that scrolled columns disappear under the
    // fixed ones.
    viewport()->stackUnder(frozen_);

    // The main view keeps the fixed columns too, covered by the overlay. They still take up room
    // there, which is why the scrolling code subtracts FrozenWidth from section positions.
    for (int c = 0; c < model_->columnCount(); ++c) {
        frozen_->setColumnHidden(c, c >= kFixedColumns);
        if (c < kFixedColumns) frozen_->setColumnWidth(c, columnWidth(c));
    }

    // The two views move together: section sizes and vertical scrolling.
    connect(header_, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (logical < kFixedColumns) {
            frozen_->setColumnWidth(logical, size);
            UpdateFrozenGeometry();
        }
    });
    connect(horizontalScrollBar(), &QAbstractSlider::valueChanged, this,
            &CountryGrid::SnapSidewaysScroll);
    // Each bar drives the other, so that the wheel over the fixed columns scrolls the whole grid.
    // This does not run in circles, because setValue emits nothing when the value stays the same.
    connect(frozen_->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, frozen_->verticalScrollBar(),
            &QAbstractSlider::setValue);
    frozen_->show();
    UpdateFrozenGeometry();
}

// Picked cells are noted by country before the refill and looked up after it, because a row number
// may then mean another country. The sign of `sortKey` is the direction, above zero for ascending,
// and ColumnOfKey gives the column.
void CountryGrid::ShowTable(const save::CountryList& countries, char decimalSymbol, int sortKey,
                            TableExtras extras) {
    // This and the next line have to be read before show() and Fill(), which change the answers.
    const bool firstFill = isHidden();
    const bool wasEmpty = model_->rowCount() == 0;
    const std::vector<CountryCell> selected = CountryCells(selectionModel()->selectedIndexes());
    const std::vector<CountryCell> current =
        currentIndex().isValid() ? CountryCells({currentIndex()}) : std::vector<CountryCell>{};
    // The view stays where it was, as a grid of texts does; the cells picked may be out of view.
    const int down = verticalScrollBar()->value();
    const int across = horizontalScrollBar()->value();
    show();
    model_->Fill(countries, decimalSymbol, extras);
    PickCountryCells(selected, current);
    // The scroll values are restored after the picking, since a change of the current cell can
    // itself scroll the view.
    verticalScrollBar()->setValue(down);
    horizontalScrollBar()->setValue(across);
    const Qt::SortOrder direction = sortKey > 0 ? Qt::AscendingOrder : Qt::DescendingOrder;
    header_->SetSortMark(save::ColumnOfKey(sortKey), direction, extras.sortedByChange);
    frozenHeader_->SetSortMark(save::ColumnOfKey(sortKey), direction, extras.sortedByChange);
    // When the table gains its first country row, the current cell moves to the first name.
    if ((firstFill || wasEmpty) && model_->rowCount() > 0) {
        setCurrentIndex(model_->index(0, save::ColumnIndex(save::Column::Country)));
        scrollToTop();
    }
}

// Describes cells so that they can be found after a refill: by tag, by which one of the countries
// with that tag it is, and by column. Indexes whose source row lies outside the table are dropped.
std::vector<CountryGrid::CountryCell> CountryGrid::CountryCells(
    const QModelIndexList& indexes) const {
    std::vector<CountryCell> cells;
    cells.reserve(static_cast<std::size_t>(indexes.size()));
    for (const QModelIndex& index : indexes) {
        const long long t = model_->SourceRow(index.row());
        if (t < 0 || t >= model_->TableRowCount()) continue;
        const int tableRow = static_cast<int>(t);
        cells.push_back(
            {model_->TableRecord(tableRow).Tag, model_->NthOfTag(tableRow), index.column()});
    }
    return cells;
}

// Selects the noted cells at their present places. Cells of countries that are no longer shown are
// dropped, and with nothing noted the selection is left as it is.
void CountryGrid::PickCountryCells(const std::vector<CountryCell>& selected,
                                   const std::vector<CountryCell>& current) {
    if (selected.empty() && current.empty()) return;
    // Where each country is shown now, looked up by its tag and how-many-th.
    const auto indexOf = [&](const CountryCell& cell) {
        const int row = model_->ShownRow(model_->TableRowOf(cell.tag, cell.nth));
        return row < 0 ? QModelIndex() : model_->index(row, cell.column);
    };
    // The cells of one row next to each other become one range.
    std::set<std::pair<int, int>> cells;  // row, column
    for (const CountryCell& cell : selected) {
        const QModelIndex index = indexOf(cell);
        if (index.isValid()) cells.insert({index.row(), index.column()});
    }
    QItemSelection selection;
    // The set is sorted by row, then column, so neighbours follow each other: (3,1), (3,2), (3,4)
    // give one range for columns 1 to 2 and one for column 4. The inner loop stops at the first
    // cell beyond the range, where the outer loop goes on.
    for (auto it = cells.begin(); it != cells.end();) {
        const int row = it->first;
        const int first = it->second;
        int last = first;
        for (++it; it != cells.end() && it->first == row && it->second == last + 1; ++it) {
            ++last;
        }
        selection.append(QItemSelectionRange(model_->index(row, first), model_->index(row, last)));
    }
    const QModelIndex now = current.empty() ? QModelIndex() : indexOf(current.front());
    // NoUpdate moves the current cell without touching the selection, which the next line replaces
    // as a whole. An invalid `now` leaves no current cell.
    selectionModel()->setCurrentIndex(now, QItemSelectionModel::NoUpdate);
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

int CountryGrid::FrozenWidth() const {
    int width = 0;
    for (int c = 0; c < kFixedColumns; ++c) width += columnWidth(c);
    return width;
}

void CountryGrid::UpdateFrozenGeometry() {
    if (!frozen_) return;
    // The height is that of header and viewport together, so the overlay ends above the horizontal
    // scroll bar.
    frozen_->setGeometry(verticalHeader()->width() + frameWidth(), frameWidth(), FrozenWidth(),
                         viewport()->height() + horizontalHeader()->height());
}

void CountryGrid::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    UpdateFrozenGeometry();
}

void CountryGrid::updateGeometries() {
    QTableView::updateGeometries();
    // The range ends at the first column stop that shows the last column whole; the room right
    // of it stays empty.
    QScrollBar* bar = horizontalScrollBar();
    // The base class has just set the range in pixels. Rounding it up keeps the last column whole:
    // with stops at 0, 100 and 180, a maximum of 130 becomes 180, as 100 would cut that column
    // off.
    if (bar->maximum() > 0) bar->setMaximum(ColumnScrollStop(bar->maximum(), true));
    // New column widths can leave the old value between two stops.
    SnapSidewaysScroll(bar->value());
    UpdateFrozenGeometry();
}

// With fixed columns 60 wide and the next ones starting at 60, 160 and 240, the stops are 0, 100
// and 180. A value of 120 gives 180 upwards and 100 downwards; a value past the last stop gives
// 180 either way.
int CountryGrid::ColumnScrollStop(int value, bool upwards) const {
    // Stop k lies where column k starts at the fixed columns' edge.
    const QHeaderView* header = horizontalHeader();
    const int frozen = FrozenWidth();
    int below = 0;
    for (int visual = kFixedColumns; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical)) continue;
        const int stop = header->sectionPosition(logical) - frozen;
        if (stop == value) return stop;
        if (stop > value) return upwards ? stop : below;
        below = stop;
    }
    return below;
}

// Rounds on in the direction of travel, so that even a small step reaches the next column instead
// of falling back.
void CountryGrid::SnapSidewaysScroll(int value) {
    const int stop = ColumnScrollStop(value, value > sidewaysScroll_);
    // Stored before setValue, which calls this slot again; that call finds the value on a stop and
    // ends there.
    sidewaysScroll_ = stop;
    if (stop != value) horizontalScrollBar()->setValue(stop);
}

QModelIndex CountryGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    const QModelIndex current = QTableView::moveCursor(cursorAction, modifiers);
    // Keep the cursor out from under the fixed columns.
    if (cursorAction == MoveLeft && current.column() >= kFixedColumns &&
        visualRect(current).left() < FrozenWidth()) {
        // The sum is exactly the column's own stop: a column starting at 160, scrolled by 180, has
        // its left at -20, and 180 - 20 - 60 gives 100.
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() +
                                        visualRect(current).left() - FrozenWidth());
    }
    return current;
}

void CountryGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
    // The fixed columns are always in view; scrolling to them would only move the others.
    if (index.column() >= kFixedColumns) QTableView::scrollTo(index, hint);
}

// Tells whether a press would drag a column's edge. The grip reaches to both sides of an edge:
// with a grip of 4 and a section 100 wide, x from 0 to 3 means the section before it and x from 97
// on the section itself.
bool CountryGrid::OnResizeHandle(const QHeaderView* header, QPoint pos) const {
    const int grip = header->style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, header);
    const int logical = header->logicalIndexAt(pos);
    if (logical < 0) {
        // Right of the last section: its right edge is still in reach.
        const int last = header->logicalIndex(header->count() - 1);
        if (last < 0) return false;
        const int edge = header->sectionViewportPosition(last) + header->sectionSize(last);
        return pos.x() - edge < grip && header->sectionResizeMode(last) == QHeaderView::Interactive;
    }
    const int start = header->sectionViewportPosition(logical);
    const int x = pos.x() - start;
    int resized = -1;
    if (x < grip) {
        const int visual = header->visualIndex(logical);
        if (visual > 0) resized = header->logicalIndex(visual - 1);
    } else if (x > header->sectionSize(logical) - grip) {
        resized = logical;
    }
    // The index is compared first, so that -1 never reaches sectionResizeMode and the fixed
    // columns give no handle.
    return resized >= kFixedColumns &&
           header->sectionResizeMode(resized) == QHeaderView::Interactive;
}

// Answers with the column as x and the row as y, where 0 is the header and the first data row is
// 1; (-1, -1) means no cell. `pos` is in the coordinates of `source`.
QPoint CountryGrid::HitTest(const QWidget* source, QPoint pos) const {
    for (const QTableView* view :
         {static_cast<const QTableView*>(this), static_cast<const QTableView*>(frozen_)}) {
        if (source == view->viewport()) {
            const QModelIndex index = view->indexAt(pos);
            if (!index.isValid()) return {-1, -1};
            return {index.column(), index.row() + 1};
        }
        if (source == view->horizontalHeader()->viewport()) {
            const int logical = view->horizontalHeader()->logicalIndexAt(pos);
            if (logical < 0) return {-1, -1};
            return {logical, 0};
        }
    }
    return {-1, -1};
}

bool CountryGrid::eventFilter(QObject* watched, QEvent* event) {
    // Qt sends the second press of a double click as MouseButtonDblClick alone, so both types are
    // handled, or quick repeated clicks would lose every other press.
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick) {
        return QTableView::eventFilter(watched, event);
    }
    auto* source = static_cast<QWidget*>(watched);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint pos = mouse->position().toPoint();
    const bool onHeader = source == header_->viewport() || source == frozenHeader_->viewport();
    if (onHeader && mouse->button() == Qt::LeftButton &&
        OnResizeHandle(static_cast<const QHeaderView*>(source->parentWidget()), pos)) {
        return QTableView::eventFilter(watched, event);  // the header resizes the column
    }
    const QPoint cell = HitTest(source, pos);
    // Presses beside the cells are reported too, as (-1, -1), so receivers have to expect that.
    emit CellPressed(cell.x(), cell.y(), event->type() == QEvent::MouseButtonDblClick);
    // Header presses end here; presses on cells go on to move the selection.
    return onHeader;
}

void CountryGrid::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    if (event->key() == Qt::Key_Space &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && current.isValid()) {
        // Space counts as a single press on the mark cell of the current row, with rows numbered
        // from 1 as in HitTest.
        emit CellPressed(save::ColumnIndex(save::Column::Mark), current.row() + 1, false);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void CountryGrid::contextMenuEvent(QContextMenuEvent* event) {
    // The menu belongs to the cells whose presses do nothing else: not to the header (a press
    // sorts), nor to the mark cells (a press marks), nor to the room below the last row.
    const QPoint global = event->globalPos();
    // The overlay is asked first, because a point on it also lies within the main viewport
    // beneath.
    for (const QWidget* source : {frozen_->viewport(), viewport()}) {
        const QPoint pos = source->mapFromGlobal(global);
        if (!source->rect().contains(pos)) continue;
        const QPoint cell = HitTest(source, pos);
        if (cell.y() < 1 || cell.x() == save::ColumnIndex(save::Column::Mark)) break;
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("CellMenu"));
        menu.addAction(copy_);
        menu.addAction(copyWithHeaders_);
        // Receivers can add their own entries here, before the menu opens. The menu lives only
        // until this block ends, so its pointer must not be kept.
        emit CellMenuAboutToShow(&menu, cell.x());
        menu.exec(global);
        event->accept();
        return;
    }
    event->ignore();
}

void CountryGrid::CopySelection(bool headers) const {
    const QString text = SelectionText(headers);
    if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

// Writes tab-separated lines: the fixed columns, then every column from the first to the last
// selected one. Unselected cells in between stay empty to keep columns aligned: with row 0
// selected in column 3 and row 1 in column 5, both lines have fields for 3, 4 and 5.
QString CountryGrid::SelectionText(bool headers) const {
    const QModelIndexList selected =
        selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    if (selected.isEmpty()) return {};
    int firstColumn = model_->columnCount();
    int lastColumn = 0;
    // The map puts the rows in table order, whatever order they were selected in.
    std::map<int, std::vector<int>> rows;
    for (const QModelIndex& index : selected) {
        rows[index.row()].push_back(index.column());
        firstColumn = std::min(firstColumn, index.column());
        lastColumn = std::max(lastColumn, index.column());
    }
    // The fixed columns are written separately, so they are kept out of this range. If nothing
    // else is selected, the range is empty and its loop adds no field.
    firstColumn = std::max(firstColumn, kFixedColumns);
    const auto line = [firstColumn, lastColumn](const auto& cellText) {
        QStringList fields;
        for (int c = 0; c < kFixedColumns; ++c) fields << cellText(c);
        for (int c = firstColumn; c <= lastColumn; ++c) fields << cellText(c);
        return fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
    };
    QString text;
    if (headers) {
        text += line([this](int c) { return model_->headerData(c, Qt::Horizontal).toString(); });
    }
    for (const auto& [row, columns] : rows) {
        text += line([this, row = row, &columns = columns](int c) {
            if (c == save::ColumnIndex(save::Column::Mark)) {
                return model_->index(row, c).data(CountryModel::MarkedRole).toBool()
                           ? QStringLiteral("*")
                           : QString();
            }
            const bool isSelected =
                c < kFixedColumns || std::find(columns.begin(), columns.end(), c) != columns.end();
            return isSelected ? model_->Text(row, c) : QString();
        });
    }
    return text;
}

}  // namespace tovix::view

#include "countrygrid.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <map>

#include "view/countrymodel.h"

namespace tovix::view {

CountryGrid::CountryGrid(QWidget* parent) : QTableView(parent), frozen_(new QTableView(this)) {
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerPixel);

    copy_ = new QAction(tr("Copy"), this);
    copy_->setObjectName(QStringLiteral("actionCopy"));
    copy_->setShortcut(QKeySequence::Copy);
    copy_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(copy_, &QAction::triggered, this, [this] {
        const QString text = SelectionText();
        if (!text.isEmpty()) QApplication::clipboard()->setText(text);
    });
    addAction(copy_);
    setContextMenuPolicy(Qt::ActionsContextMenu);

    for (QWidget* source : {viewport(), horizontalHeader()->viewport(), frozen_->viewport(),
                            frozen_->horizontalHeader()->viewport()}) {
        source->installEventFilter(this);
    }
}

void CountryGrid::setModel(QAbstractItemModel* model) {
    QTableView::setModel(model);
    SetUpFrozenView();
}

void CountryGrid::setItemDelegate(QAbstractItemDelegate* delegate) {
    QTableView::setItemDelegate(delegate);
    frozen_->setItemDelegate(delegate);
}

void CountryGrid::SetUpFrozenView() {
    frozen_->setObjectName(QStringLiteral("FrozenColumns"));
    frozen_->setModel(model());
    frozen_->setSelectionModel(selectionModel());
    frozen_->setFocusPolicy(Qt::NoFocus);
    frozen_->setEditTriggers(NoEditTriggers);
    frozen_->setSelectionMode(selectionMode());
    frozen_->setWordWrap(false);
    frozen_->verticalHeader()->hide();
    frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollMode(ScrollPerPixel);
    frozen_->setFrameShape(QFrame::NoFrame);
    frozen_->setContextMenuPolicy(Qt::NoContextMenu);
    QHeaderView* header = frozen_->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setHighlightSections(false);
    header->setSectionsClickable(false);
    header->setMinimumSectionSize(1);
    viewport()->stackUnder(frozen_);

    const int columns = model() ? model()->columnCount() : 0;
    for (int c = 0; c < columns; ++c) {
        frozen_->setColumnHidden(c, c >= kFixedColumns);
        if (c < kFixedColumns) frozen_->setColumnWidth(c, columnWidth(c));
    }

    // The two views move together: section sizes, vertical scrolling and the look of the rows.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int logical, int, int size) {
                if (logical < kFixedColumns) {
                    frozen_->setColumnWidth(logical, size);
                    UpdateFrozenGeometry();
                }
            });
    connect(verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int logical, int, int size) { frozen_->setRowHeight(logical, size); });
    connect(frozen_->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, frozen_->verticalScrollBar(),
            &QAbstractSlider::setValue);
    frozen_->show();
    UpdateFrozenGeometry();
}

int CountryGrid::FrozenWidth() const {
    int width = 0;
    for (int c = 0; c < kFixedColumns; ++c) width += columnWidth(c);
    return width;
}

void CountryGrid::UpdateFrozenGeometry() {
    if (!frozen_) return;
    // Fonts, grid and row heights follow the main view.
    frozen_->setFont(font());
    frozen_->horizontalHeader()->setFont(horizontalHeader()->font());
    frozen_->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    frozen_->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    frozen_->verticalHeader()->setMinimumSectionSize(verticalHeader()->minimumSectionSize());
    frozen_->setShowGrid(showGrid());
    frozen_->setGeometry(verticalHeader()->width() + frameWidth(), frameWidth(), FrozenWidth(),
                         viewport()->height() + horizontalHeader()->height());
}

void CountryGrid::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    UpdateFrozenGeometry();
}

void CountryGrid::updateGeometries() {
    QTableView::updateGeometries();
    UpdateFrozenGeometry();
}

QModelIndex CountryGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    const QModelIndex current = QTableView::moveCursor(cursorAction, modifiers);
    // Keep the cursor out from under the fixed columns.
    if (cursorAction == MoveLeft && current.column() >= kFixedColumns &&
        visualRect(current).left() < FrozenWidth()) {
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() +
                                        visualRect(current).left() - FrozenWidth());
    }
    return current;
}

void CountryGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (index.column() >= kFixedColumns) QTableView::scrollTo(index, hint);
}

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
    return resized >= kFixedColumns &&
           header->sectionResizeMode(resized) == QHeaderView::Interactive;
}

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
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick) {
        return QTableView::eventFilter(watched, event);
    }
    auto* source = static_cast<QWidget*>(watched);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint pos = mouse->position().toPoint();
    const bool onHeader = source == horizontalHeader()->viewport() ||
                          source == frozen_->horizontalHeader()->viewport();
    if (onHeader) {
        const auto* header = static_cast<const QHeaderView*>(source->parentWidget());
        if (mouse->button() == Qt::LeftButton && OnResizeHandle(header, pos)) {
            return QTableView::eventFilter(watched, event);  // the header resizes the column
        }
    }
    const QPoint cell = HitTest(source, pos);
    emit cellPressed(cell.x(), cell.y());
    // Header presses end here; presses on cells go on to move the selection.
    return onHeader;
}

QString CountryGrid::SelectionText() const {
    const QModelIndexList selected =
        selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    if (selected.isEmpty()) return {};
    int firstColumn = model()->columnCount();
    int lastColumn = 0;
    std::map<int, std::vector<int>> rows;
    for (const QModelIndex& index : selected) {
        rows[index.row()].push_back(index.column());
        firstColumn = std::min(firstColumn, index.column());
        lastColumn = std::max(lastColumn, index.column());
    }
    firstColumn = std::max(firstColumn, kFixedColumns);
    QString text;
    for (const auto& [row, columns] : rows) {
        const QAbstractItemModel* m = model();
        QStringList fields;
        fields << (m->index(row, 0).data(CountryModel::MarkedRole).toBool() ? QStringLiteral("*")
                                                                            : QString());
        fields << m->index(row, 1).data().toString();
        for (int c = firstColumn; c <= lastColumn; ++c) {
            const bool isSelected = std::find(columns.begin(), columns.end(), c) != columns.end();
            fields << (isSelected ? m->index(row, c).data().toString() : QString());
        }
        text += fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text;
}

}  // namespace tovix::view

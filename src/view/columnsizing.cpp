#include "columnsizing.h"

#include <QFontMetrics>
#include <QHash>
#include <algorithm>

#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>

#include "view/countrygrid.h"
#include "view/countrymodel.h"

namespace tovix::view {

ColumnWidths MeasureColumns(const CountryModel& model, QFont font) {
    // Bold and nothing else, whatever style the rows are drawn in.
    font.setBold(true);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    const QFontMetrics metrics(font);
    // Each distinct text is measured once: a large save repeats most of its figures (the
    // technology levels above all), and measuring is the costly part, some thousands of texts
    // per millisecond, of every table rebuilt.
    QHash<QString, int> known;
    const auto measure = [&metrics, &known](const QString& text) {
        if (text.isEmpty()) return 0;
        if (const auto it = known.constFind(text); it != known.cend()) return *it;
        const int width = metrics.horizontalAdvance(text);
        known.insert(text, width);
        return width;
    };

    ColumnWidths widths{};
    widths[0] = 18;
    for (int c = 1; c < kColumnCount; ++c) {
        int widest = measure(model.headerData(c, Qt::Horizontal).toString());
        for (int r = 0; r < model.rowCount(); ++r)
            widest = std::max(widest, measure(model.text(r, c)));
        widths[static_cast<std::size_t>(c)] = 8 + widest;
    }
    return widths;
}

int GridWidth(const ColumnWidths& widths, int clientWidth, int firstScrollable) {
    int total = 0;
    for (int c = 0; c < kFixedColumns; ++c) total += widths[static_cast<std::size_t>(c)] + 1;
    for (int c = std::max(firstScrollable, kFixedColumns); c < kColumnCount; ++c) {
        total += widths[static_cast<std::size_t>(c)] + 1;
        if (total > clientWidth + 1) return clientWidth;
    }
    return total;
}

int FitColumns(CountryGrid& grid) {
    const ColumnWidths widths = MeasureColumns(*grid.countryModel(), CountryModel::GridFont());
    int total = 0;
    for (int c = 0; c < kColumnCount; ++c) {
        grid.setColumnWidth(c, widths[static_cast<std::size_t>(c)] + CountryGrid::kGridLine);
        total += widths[static_cast<std::size_t>(c)] + CountryGrid::kGridLine;
    }

    // The client width the grid will have once the scroll bars have settled to the new
    // columns, not the one it had before them (before the first fill it has none at all).
    const QRect inside = grid.contentsRect();
    const int rowsHeight = grid.horizontalHeader()->height() +
                           grid.countryModel()->rowCount() *
                               (CountryGrid::kRowHeight + CountryGrid::kGridLine);
    const auto barExtent = [&grid](Qt::ScrollBarPolicy policy, bool needed) {
        if (policy == Qt::ScrollBarAlwaysOff || (policy == Qt::ScrollBarAsNeeded && !needed)) {
            return 0;
        }
        return grid.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &grid);
    };
    const int vertical = barExtent(grid.verticalScrollBarPolicy(), rowsHeight > inside.height());
    const int horizontal =
        barExtent(grid.horizontalScrollBarPolicy(), total > inside.width() - vertical);
    const int clientWidth =
        inside.width() -
        barExtent(grid.verticalScrollBarPolicy(), rowsHeight > inside.height() - horizontal);

    // The first scrollable column in view: the one that stands right of the fixed columns.
    int fixedWidth = 0;
    for (int c = 0; c < kFixedColumns; ++c) fixedWidth += grid.columnWidth(c);
    const int firstScrollable = std::max(kFixedColumns, grid.columnAt(fixedWidth));
    return GridWidth(widths, clientWidth, firstScrollable);
}

}  // namespace tovix::view

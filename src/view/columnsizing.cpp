#include "columnsizing.h"

#include <QFontMetrics>
#include <QHash>
#include <algorithm>

#include "view/countrymodel.h"

namespace tovix::view {

ColumnWidths MeasureColumns(const CountryModel& model, QFont font, int headerExtra) {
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
        int widest = measure(model.headerData(c, Qt::Horizontal).toString()) + headerExtra;
        for (int r = 0; r < model.rowCount(); ++r)
            widest = std::max(widest, measure(model.text(r, c)));
        widths[static_cast<std::size_t>(c)] = 8 + widest;
    }
    return widths;
}

int GridWidth(const ColumnWidths& widths, int clientWidth, int firstScrollable) {
    int total = widths[0] + 1 + widths[1] + 1;
    for (int c = std::max(firstScrollable, 2); c < kColumnCount; ++c) {
        total += widths[static_cast<std::size_t>(c)] + 1;
        if (total > clientWidth + 1) return clientWidth;
    }
    return total;
}

}  // namespace tovix::view

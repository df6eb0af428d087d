// SPDX-License-Identifier: GPL-3.0-or-later
#include "columnsizing.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <functional>
#include <unordered_set>

#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>

#include "view/countrygrid.h"
#include "view/countrymodel.h"
#include "table/tablechanges.h"
#include "view/textcodec.h"

namespace tovix::view {

void TextWidths::UseFont(const QFont& font) {
    if (metrics_ && font == font_) return;
    known_.clear();
    advances_.clear();
    kerning_.clear();
    font_ = font;
    metrics_.emplace(font_);
    exact_.emplace(font_);
}

int TextWidths::Measure(std::string_view bytes) {
    if (const auto it = known_.find(bytes); it != known_.end()) return it->second;
    const int width = metrics_->horizontalAdvance(DecodeSystemText(bytes));
    known_.emplace(bytes, width);
    return width;
}

int TextWidths::Width(std::string_view bytes, const QFont& font) {
    if (bytes.empty()) return 0;
    UseFont(font);
    return Measure(bytes);
}

std::optional<double> TextWidths::Estimate(const QString& text) {
    double sum = 0;
    char16_t before = 0;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        // Latin letters, figures and signs: no marks that attach to a letter, no other scripts.
        if (c < 0x20 || c >= 0x300) return std::nullopt;
        auto advance = advances_.find(c);
        if (advance == advances_.end()) {
            advance = advances_.emplace(c, exact_->horizontalAdvance(QChar(c))).first;
        }
        sum += advance->second;
        if (before) {
            const std::uint32_t pair = static_cast<std::uint32_t>(before) << 16 | c;
            auto kern = kerning_.find(pair);
            if (kern == kerning_.end()) {
                const QChar both[] = {QChar(before), QChar(c)};
                kern = kerning_
                           .emplace(pair, exact_->horizontalAdvance(QString(both, 2)) -
                                              advances_.at(before) - advance->second)
                           .first;
            }
            sum += kern->second;
        }
        before = c;
    }
    return sum;
}

int TextWidths::Widest(const std::vector<std::string_view>& texts, const QFont& font) {
    UseFont(font);
    int widest = 0;
    std::vector<std::string_view> fresh;
    for (const std::string_view text : texts) {
        if (text.empty()) continue;
        if (const auto it = known_.find(text); it != known_.end()) {
            widest = std::max(widest, it->second);
        } else {
            fresh.push_back(text);
        }
    }
    const auto result = [&widest] { return std::min(widest, kWidestText); };
    if (widest >= kWidestText) return result();
    if (fresh.size() <= kMeasureAll) {
        for (const std::string_view text : fresh) {
            widest = std::max(widest, Measure(text));
            if (widest >= kWidestText) break;
        }
        return result();
    }
    // The text of the largest sum first; then every text whose sum, with room for what the sum
    // may miss, could still pass the widest measured.
    std::vector<std::optional<double>> estimates;
    estimates.reserve(fresh.size());
    std::size_t top = fresh.size();
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        estimates.push_back(Estimate(DecodeSystemText(fresh[i])));
        if (estimates[i] && (top == fresh.size() || *estimates[i] > *estimates[top])) top = i;
    }
    if (top < fresh.size()) widest = std::max(widest, Measure(fresh[top]));
    for (std::size_t i = 0; i < fresh.size() && widest < kWidestText; ++i) {
        if (!estimates[i] || *estimates[i] + kSlack > widest) {
            widest = std::max(widest, Measure(fresh[i]));
        }
    }
    return result();
}

void TextWidths::Trim(std::size_t limit) {
    if (known_.size() > limit) known_.clear();
}

namespace {

// The distinct texts of `column` in the whole table, each listed once. Tags and names are looked
// at where they stand; each figure is written once however often it stands in the column.
struct DistinctTexts {
    DistinctTexts(const CountryModel& model, int column) {
        const int rows = model.TableRowCount();
        std::unordered_set<std::string_view> seen;
        seen.reserve(static_cast<std::size_t>(rows));
        const auto add = [this, &seen](std::string_view text) {
            if (seen.insert(text).second) texts.push_back(text);
        };
        if (column == save::ColumnIndex(save::Column::Tag)) {
            for (int r = 0; r < rows; ++r) add(model.TableRecord(r).Tag);
            return;
        }
        if (!table::IsFigureColumn(column)) {
            // The countries of one tag share their name, which may run on for megabytes: a name
            // seen before as the same piece of text (the same start and length) is passed over
            // without a look at its bytes.
            struct Piece {
                const char* start;
                std::size_t size;
                bool operator==(const Piece&) const = default;
            };
            const auto hash = [](const Piece& p) {
                return std::hash<const char*>()(p.start) ^ (p.size * 0x9E3779B97F4A7C15u);
            };
            std::unordered_set<Piece, decltype(hash)> pieces(0, hash);
            for (int r = 0; r < rows; ++r) {
                const save::SharedName& name = model.TableRecord(r).Name;
                if (name.Empty() || !pieces.insert({name.View().data(), name.Size()}).second) {
                    continue;
                }
                add(ShownPart(name));
            }
            return;
        }
        std::unordered_set<std::uint64_t> figures;
        figures.reserve(static_cast<std::size_t>(rows));
        written.reserve(static_cast<std::size_t>(rows));  // the views into it stay valid
        for (int r = 0; r < rows; ++r) {
            const save::TCountryRec& rec = model.TableRecord(r);
            if (figures.insert(std::bit_cast<std::uint64_t>(table::FigureOf(rec, column))).second) {
                written.push_back(table::CellText(rec, column, model.DecimalSymbol()));
                add(written.back());
            }
        }
    }
    std::vector<std::string> written;
    std::vector<std::string_view> texts;
};

}  // namespace

ColumnWidths MeasureColumns(const CountryModel& model, QFont font, TextWidths& widths) {
    // Bold and nothing else, whatever style the rows are drawn in.
    font.setBold(true);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    // Room for every text of this table and the one before it; beyond that, the older texts go.
    widths.Trim(2 * static_cast<std::size_t>(model.TableRowCount()) * save::kColumnCount + 1024);

    ColumnWidths result{};
    result[0] = 18;
    for (int c = 1; c < save::kColumnCount; ++c) {
        // Every country of the table, also those that a filter hides: the columns stay as
        // wide when the filter changes.
        const int widest = std::max(widths.Width(table::HeaderText(c), font),
                                    widths.Widest(DistinctTexts(model, c).texts, font));
        result[static_cast<std::size_t>(c)] = 8 + widest;
    }
    return result;
}

int GridWidth(const ColumnWidths& widths, int clientWidth, int firstScrollable) {
    int total = 0;
    for (int c = 0; c < save::kFixedColumns; ++c) total += widths[static_cast<std::size_t>(c)] + 1;
    for (int c = std::max(firstScrollable, save::kFixedColumns); c < save::kColumnCount; ++c) {
        total += widths[static_cast<std::size_t>(c)] + 1;
        if (total > clientWidth + 1) return clientWidth;
    }
    return total;
}

int FitColumns(CountryGrid& grid) {
    const ColumnWidths widths =
        MeasureColumns(*grid.TableModel(), CountryModel::GridFont(), grid.MeasuredWidths());
    int total = 0;
    for (int c = 0; c < save::kColumnCount; ++c) {
        grid.setColumnWidth(c, widths[static_cast<std::size_t>(c)] + CountryGrid::kGridLine);
        total += widths[static_cast<std::size_t>(c)] + CountryGrid::kGridLine;
    }

    // The client width the grid will have once the scroll bars have settled to the new
    // columns, not the one it had before them (before the first fill it has none at all).
    const QRect inside = grid.contentsRect();
    const int rowsHeight =
        grid.horizontalHeader()->height() +
        grid.TableModel()->rowCount() * (CountryGrid::kRowHeight + CountryGrid::kGridLine);
    const auto barExtent = [&grid](Qt::ScrollBarPolicy policy, bool needed) {
        if (policy == Qt::ScrollBarAlwaysOff || (policy == Qt::ScrollBarAsNeeded && !needed)) {
            return 0;
        }
        return grid.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &grid);
    };
    const int vertical = barExtent(grid.verticalScrollBarPolicy(), rowsHeight > inside.height());
    const int horizontal =
        barExtent(grid.horizontalScrollBarPolicy(), total > inside.width() - vertical);
    const int clientWidth = inside.width() - barExtent(grid.verticalScrollBarPolicy(),
                                                       rowsHeight > inside.height() - horizontal);

    // The first scrollable column in view: the one that stands right of the fixed columns.
    int fixedWidth = 0;
    for (int c = 0; c < save::kFixedColumns; ++c) fixedWidth += grid.columnWidth(c);
    const int firstScrollable = std::max(save::kFixedColumns, grid.columnAt(fixedWidth));
    return GridWidth(widths, clientWidth, firstScrollable);
}

}  // namespace tovix::view

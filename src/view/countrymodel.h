// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractTableModel>
#include <QFont>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "order/countryfilter.h"
#include "save/countryrec.h"
#include "table/celltext.h"
#include "table/tablechanges.h"

namespace tovix::view {

// What a fill shows besides the countries: with `filter`, only the countries it shows; with
// `changes`, what changed since the previous table (tooltips and the model's ChangeRole); with
// `sortedByChange`, that the order is by the change of the sort key's figure (the header's
// mark).
struct TableExtras {
    const order::CountryFilter* filter = nullptr;
    const table::TableChanges* changes = nullptr;
    bool sortedByChange = false;
};

// The most bytes of a cell's text that the grid lays out, measures and paints: wider than any
// screen at the grid's font (some 10,000 pixels even of the narrowest letters), so that a name
// that runs on for megabytes costs what its first part costs. The table's own texts (copy,
// export) stay whole.
inline constexpr std::size_t kLongestShownText = 4096;

// The part of a cell's text (its bytes) that the grid shows and fits its column to.
inline std::string_view ShownPart(std::string_view bytes) {
    return bytes.substr(0, kLongestShownText);
}

// The country table as the grid shows it: one row per record of the country list, in list order,
// one column of texts per column of the column table. A fill keeps a copy of the records (and of
// the previous figures of those that changed), so painting never reaches into a list that may be
// changing; the texts are written from that copy when they are asked for, so a fill costs the same
// whatever its texts, and only the rows in view are ever written out.
class CountryModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    // ChangeRole: how the cell's figure moved since the previous table (a Trend), or, in the
    // tag column, Trend::Rise for a country that is new since then. SourceRole: the row's
    // position in the country list.
    enum Role { MarkedRole = Qt::UserRole + 1, MajorRole, ChangeRole, SourceRole };

    explicit CountryModel(QObject* parent = nullptr);

    // Rewrites every row from `countries`. Rows that stay keep their positions, so the selection
    // and the current cell stay where they are, as in a grid of texts.
    void Fill(const save::CountryList& countries, char decimalSymbol, TableExtras extras = {});

    // The countries of the whole table, shown or not, and the text of one of their cells.
    int TableRowCount() const { return static_cast<int>(table_.size()); }
    QString TableText(int tableRow, int column) const;
    // The record behind a country of the whole table (valid until the next fill), and the
    // decimal symbol that its texts are written with.
    const save::TCountryRec& TableRecord(int tableRow) const {
        return table_[static_cast<std::size_t>(tableRow)].rec;
    }
    char DecimalSymbol() const { return decimalSymbol_; }
    // The position in the country list of the country in `row`, or -1 for no row.
    long long SourceRow(int row) const;
    // A country named by its tag and how many countries of that tag stand before it in the
    // table (0 for the first): its table row, or -1 for none. A lookup, whatever the table's
    // size; the index behind it is written by each fill.
    int TableRowOf(std::string_view tag, int nth) const;
    // How many countries of the same tag stand before table row `tableRow` (0 outside).
    int NthOfTag(int tableRow) const;
    // The row that shows table row `tableRow`, or -1 where the filter hides it (or outside).
    int ShownRow(int tableRow) const;

    // The font of the grid: Arial, 11 pixels, bold. Rows of countries that are not major powers
    // are drawn in its regular weight.
    static QFont GridFont();

    QString Text(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // What a row knows of the previous table: nothing (no comparison, or the same figures),
    // that the country is new, or the position of its previous figures in previous_.
    static constexpr std::int32_t kSame = -1;
    static constexpr std::int32_t kNew = -2;
    struct Row {
        save::TCountryRec rec;
        std::int32_t previous = kSame;
    };
    // How `column` of `row` moved since the previous table.
    table::FigureChange ChangeIn(const Row& row, int column) const;

    // The countries of a table by tag, for TableRowOf and NthOfTag: an open-addressing table of
    // the first row of each tag, each row linked to the next of its tag; and the shown row of
    // each table row.
    struct TagIndex {
        std::vector<std::int32_t> first;  // by slot (twice the rows or more): a row, or -1
        std::vector<std::int32_t> next;   // per table row: the next of its tag, or -1
        std::vector<std::int32_t> nth;    // per table row: the countries of its tag before it
        std::vector<std::int32_t> shown;  // per table row: its shown row, or -1
    };
    static void IndexTags(const std::vector<Row>& table, const std::vector<std::size_t>& rows,
                          TagIndex& index);
    // The slot of `tag` in `index.first`: its own, or the free one where it would go.
    static std::size_t SlotOf(const TagIndex& index, const std::vector<Row>& table,
                              std::string_view tag);

    std::vector<Row> table_;                   // every country, in list order
    std::vector<save::TCountryRec> previous_;  // the previous figures of the changed rows
    std::vector<std::size_t> rows_;            // the rows shown: positions in table_
    TagIndex tags_;                            // of table_ and rows_
    // The memory of the rows before the last fill, which the next fill writes into.
    std::vector<Row> spareTable_;
    std::vector<save::TCountryRec> sparePrevious_;
    TagIndex spareTags_;
    char decimalSymbol_ = '.';
    QString tagHeaderTip_;  // the countries gone since the previous table
    QFont boldFont_;
    QFont regularFont_;
};

}  // namespace tovix::view

// SPDX-License-Identifier: GPL-3.0-or-later
#include "countrymodel.h"

#include <string>
#include <utility>

#include "table/columns.h"
#include "view/textcodec.h"

namespace tovix::view {

// Serves a country list to Qt views as a table of texts, tooltips, fonts and change marks. Fill
// copies the records into table_, notes for each row how it compares with the previous table, and
// keeps in rows_ the positions of those that the filter shows. Requests by view row go through
// rows_ to table_, while TableText and the tag lookups take table rows. The members table_,
// previous_, rows_ and tags_ refer to each other by position, so Fill swaps all four in together.
// Texts are written on request with decimalSymbol_ and are not stored.
CountryModel::CountryModel(QObject* parent)
    : QAbstractTableModel(parent), boldFont_(GridFont()), regularFont_(GridFont()) {
    regularFont_.setBold(false);
}

QFont CountryModel::GridFont() {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    font.setBold(true);
    return font;
}

namespace {

// Empty when no country has gone, and headerData then gives no tooltip. At most 20 are named: with
// 23 gone, the first 20 are followed by "and 3 more".
QString GoneTip(const table::TableChanges& changes) {
    const auto& gone = changes.Disappeared();
    if (gone.empty()) return {};
    constexpr std::size_t kListed = 20;
    QStringList names;
    for (std::size_t i = 0; i < gone.size() && i < kListed; ++i) {
        const save::TCountryRec& rec = gone[i];
        names << (rec.Name.Empty()
                      ? DecodeSystemText(rec.Tag)
                      : DecodeSystemText(rec.Tag + " (" + std::string(rec.Name.View()) + ")"));
    }
    if (gone.size() > kListed) {
        names << QStringLiteral("and %1 more").arg(gone.size() - kListed);
    }
    return QStringLiteral("Gone since the previous table: ") + names.join(QStringLiteral(", "));
}

// True when one of the figures differs between the two records.
bool FiguresMoved(const save::TCountryRec& was, const save::TCountryRec& now) {
    // The figures themselves are compared, not their texts. Columns that hold no figure are passed
    // over, so a difference there alone leaves the row at kSame.
    for (int c = 0; c < save::kColumnCount; ++c) {
        if (table::IsFigureColumn(c) && table::FigureOf(was, c) != table::FigureOf(now, c))
            return true;
    }
    return false;
}

}  // namespace

void CountryModel::Fill(const save::CountryList& countries, char decimalSymbol,
                        TableExtras extras) {
    // A comparison that is not Known counts as none: the rows stay at kSame and the tag header
    // loses its tooltip.
    const table::TableChanges* changes =
        extras.changes && extras.changes->Known() ? extras.changes : nullptr;
    const std::vector<save::TCountryRec>& records = countries.Records();
    // The new rows are written into the memory of the table before the previous one, and take
    // its place only once they are complete: a failure leaves the model as it was.
    std::vector<Row> table = std::move(spareTable_);
    std::vector<save::TCountryRec> previous = std::move(sparePrevious_);
    // Rows left from an earlier table survive the resize, so the loop below must set both fields
    // of each row.
    table.resize(records.size());
    previous.clear();
    std::vector<std::size_t> shown;
    shown.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const save::TCountryRec& rec = records[i];
        Row& row = table[i];
        row.rec = rec;
        row.previous = kSame;
        // Positions are added in ascending order, so the shown rows keep the order of the list.
        if (!extras.filter || extras.filter->Shows(rec)) shown.push_back(i);
        if (!changes) continue;
        const save::TCountryRec* was = changes->Previous(rec);
        if (!was) {
            row.previous = kNew;
        } else if (FiguresMoved(*was, rec)) {
            // The position is taken before the record is added: the first changed country gets 0,
            // the second 1. Such values are never negative, which keeps them apart from kSame and
            // kNew.
            row.previous = static_cast<std::int32_t>(previous.size());
            previous.push_back(*was);
        }
    }
    const QString tagHeaderTip = changes ? GoneTip(*changes) : QString();
    TagIndex tags = std::move(spareTags_);
    // The index is built from the new rows before any signal goes out, so a view that reacts to
    // the row signals already finds it matching the table.
    IndexTags(table, shown, tags);

    const int before = static_cast<int>(rows_.size());
    const int after = static_cast<int>(shown.size());
    // Only swaps happen here, with no allocation that could fail between the begin and end calls.
    // Afterwards the local variables hold the old table.
    const auto replace = [&] {
        table_.swap(table);
        previous_.swap(previous);
        rows_.swap(shown);
        std::swap(tags_, tags);
        decimalSymbol_ = decimalSymbol;
    };
    // Only the difference in row count is announced, at the end of the table: going from 5 rows to
    // 8 inserts rows 5 to 7, and going back removes them. A model reset would clear the views'
    // selection and current cell.
    if (after > before) {
        beginInsertRows({}, before, after - 1);
        replace();
        endInsertRows();
    } else if (after < before) {
        beginRemoveRows({}, after, before - 1);
        replace();
        endRemoveRows();
    } else {
        replace();
    }
    // The old table becomes the spare memory. This must follow the swap, as before it these
    // variables hold the new rows.
    spareTable_ = std::move(table);
    sparePrevious_ = std::move(previous);
    spareTags_ = std::move(tags);
    // Every row that a fill writes is repainted, also where its text did not change.
    if (after > 0) emit dataChanged(index(0, 0), index(after - 1, save::kColumnCount - 1));
    if (tagHeaderTip != tagHeaderTip_) {
        tagHeaderTip_ = tagHeaderTip;
        const int tag = save::ColumnIndex(save::Column::Tag);
        emit headerDataChanged(Qt::Horizontal, tag, tag);
    }
}

table::FigureChange CountryModel::ChangeIn(const Row& row, int column) const {
    // The test for a negative value covers both kSame and kNew, neither of which has a record in
    // previous_ to compare with.
    if (row.previous < 0 || !table::IsFigureColumn(column)) return {};
    const save::TCountryRec& was = previous_[static_cast<std::size_t>(row.previous)];
    // Most figures stay as they were: only those that moved are formatted twice.
    if (table::FigureOf(was, column) == table::FigureOf(row.rec, column)) return {};
    return table::ChangeOf(was, row.rec, column, decimalSymbol_);
}

// Gives the whole text, not cut to ShownPart as data does. Positions outside the table give an
// empty string.
QString CountryModel::TableText(int tableRow, int column) const {
    if (tableRow < 0 || tableRow >= TableRowCount() || column < 0 || column >= save::kColumnCount) {
        return {};
    }
    return DecodeSystemText(table::CellText(TableRecord(tableRow), column, decimalSymbol_));
}

namespace {

// FNV-1a: tags are a few bytes, for which it is quicker than std::hash's.
std::size_t TagHash(std::string_view tag) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : tag) {
        // Without the cast, a byte of 0x80 or more would be sign-extended where char is signed,
        // and would flip the upper bits of the hash too.
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    // Slots are picked by the low bits alone, so the upper half is folded into them.
    return static_cast<std::size_t>(hash ^ (hash >> 32));
}

}  // namespace

std::size_t CountryModel::SlotOf(const TagIndex& index, const std::vector<Row>& table,
                                 std::string_view tag) {
    // The mask works only for a size that is a power of two, and the search ends only if a slot is
    // free. IndexTags provides both; an index that was never built must not be searched.
    const std::size_t mask = index.first.size() - 1;
    for (std::size_t slot = TagHash(tag) & mask;; slot = (slot + 1) & mask) {
        const std::int32_t first = index.first[slot];
        // A slot holds just a row number, and the tag is read from the table. The index is
        // therefore valid only with the very table it was built from.
        if (first < 0 || table[static_cast<std::size_t>(first)].rec.Tag == tag) return slot;
    }
}

void CountryModel::IndexTags(const std::vector<Row>& table, const std::vector<std::size_t>& rows,
                             TagIndex& index) {
    // For 100 rows the size doubles from 16 to 256, the first power of two that is at least 200.
    // At least half the slots thus stay free, and searches stay short.
    std::size_t size = 16;
    while (size < 2 * table.size()) size *= 2;
    index.first.assign(size, -1);
    index.next.assign(table.size(), -1);
    index.nth.assign(table.size(), 0);
    index.shown.assign(table.size(), -1);
    // The last row of each tag so far, by slot, to link the next one to it.
    std::vector<std::int32_t> last(size, -1);
    for (std::size_t t = 0; t < table.size(); ++t) {
        // For the tags AAA, BBB, AAA in rows 0 to 2, the slot of AAA holds row 0, next[0] is 2,
        // and nth is 0, 0, 1.
        const std::size_t slot = SlotOf(index, table, table[t].rec.Tag);
        const auto row = static_cast<std::int32_t>(t);
        if (index.first[slot] < 0) {
            index.first[slot] = row;
        } else {
            const auto before = static_cast<std::size_t>(last[slot]);
            index.next[before] = row;
            index.nth[t] = index.nth[before] + 1;
        }
        last[slot] = row;
    }
    // Inverts the list of shown rows: {0, 2, 5} gives shown[0] = 0, shown[2] = 1 and shown[5] = 2,
    // while the hidden rows keep -1.
    for (std::size_t r = 0; r < rows.size(); ++r)
        index.shown[rows[r]] = static_cast<std::int32_t>(r);
}

int CountryModel::TableRowOf(std::string_view tag, int nth) const {
    // Before the first fill the index has no slots to search, so an empty table is answered here.
    if (table_.empty() || nth < 0) return -1;
    std::int32_t row = tags_.first[SlotOf(tags_, table_, tag)];
    // An unknown tag starts at -1 from its free slot, and a chain with too few countries ends at
    // -1, so both come out as no row.
    for (; row >= 0 && nth > 0; --nth) row = tags_.next[static_cast<std::size_t>(row)];
    return row;
}

int CountryModel::NthOfTag(int tableRow) const {
    if (tableRow < 0 || tableRow >= TableRowCount()) return 0;
    return tags_.nth[static_cast<std::size_t>(tableRow)];
}

int CountryModel::ShownRow(int tableRow) const {
    if (tableRow < 0 || tableRow >= TableRowCount()) return -1;
    return tags_.shown[static_cast<std::size_t>(tableRow)];
}

long long CountryModel::SourceRow(int row) const {
    if (row < 0 || row >= rowCount()) return -1;
    // The table has one row per record in list order, so a position in it is also the position in
    // the country list.
    return static_cast<long long>(rows_[static_cast<std::size_t>(row)]);
}

QString CountryModel::Text(int row, int column) const {
    if (row < 0 || row >= rowCount()) return {};
    return TableText(static_cast<int>(rows_[static_cast<std::size_t>(row)]), column);
}

int CountryModel::rowCount(const QModelIndex& parent) const {
    // Cells of a table have no children, so a valid parent must give 0 rows.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int CountryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : save::kColumnCount;
}

QVariant CountryModel::data(const QModelIndex& index, int role) const {
    // Rejects indexes that are invalid, out of range or of another model; the vectors below are
    // read without checks of their own.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const std::size_t source = rows_[static_cast<std::size_t>(index.row())];
    const Row& row = table_[source];
    const int column = index.column();
    const int tag = save::ColumnIndex(save::Column::Tag);
    switch (role) {
        case Qt::DisplayRole:
            // The name as it stands, without a copy of all of it.
            if (column == save::ColumnIndex(save::Column::Country)) {
                // The cut comes before decoding, so at most 4096 bytes of a long name are
                // converted.
                return DecodeSystemText(ShownPart(row.rec.Name));
            }
            return DecodeSystemText(ShownPart(table::CellText(row.rec, column, decimalSymbol_)));
        case Qt::ToolTipRole: {
            if (column == tag) {
                return row.previous == kNew
                           ? QVariant(QStringLiteral("New since the previous table"))
                           : QVariant();
            }
            const std::string tip = table::ChangeText(ChangeIn(row, column));
            // An invalid variant tells the view that there is no tooltip.
            return tip.empty() ? QVariant() : QVariant(DecodeSystemText(tip));
        }
        case ChangeRole:
            if (column == tag) {
                return static_cast<int>(row.previous == kNew ? table::Trend::Rise
                                                             : table::Trend::Same);
            }
            return static_cast<int>(ChangeIn(row, column).trend);
        case SourceRole:
            return static_cast<qlonglong>(source);
        case Qt::FontRole:
            return row.rec.Major ? boldFont_ : regularFont_;
        case Qt::TextAlignmentRole: {
            // Names start at the left; the mark column holds no text.
            const table::ColumnFacts* facts = table::FactsOf(index.column());
            return facts && facts->align == table::Align::Left
                       ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                       : QVariant(Qt::AlignCenter);
        }
        case MarkedRole:
            return row.rec.Marked;
        case MajorRole:
            return row.rec.Major;
        default:
            return {};
    }
}

QVariant CountryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= save::kColumnCount) {
        // Row headers and sections out of range get the answers of the base class, which numbers
        // the sections from 1.
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    switch (role) {
        case Qt::DisplayRole:
            return DecodeSystemText(table::HeaderText(section));
        case Qt::FontRole:
            return boldFont_;
        case Qt::TextAlignmentRole:
            return QVariant(Qt::AlignCenter);
        case Qt::ToolTipRole:
            return section == save::ColumnIndex(save::Column::Tag) && !tagHeaderTip_.isEmpty()
                       ? QVariant(tagHeaderTip_)
                       : QVariant();
        default:
            return {};
    }
}

Qt::ItemFlags CountryModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // The fixed columns are never selected; no cell is ever edited.
    if (index.column() < save::kFixedColumns) return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace tovix::view

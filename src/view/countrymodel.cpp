#include "countrymodel.h"

#include "view/textcodec.h"

namespace tovix::view {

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

void CountryModel::Fill(const save::CountryList& countries, char decimalSymbol) {
    std::vector<Row> rows(countries.Count());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const save::TCountryRec& rec = countries.Records()[i];
        Row& row = rows[i];
        for (int c = 0; c < kColumnCount; ++c) {
            row.texts[c] = DecodeSystemText(CellText(rec, c, decimalSymbol));
        }
        row.major = rec.Major;
        row.marked = rec.Marked;
    }

    const int before = static_cast<int>(rows_.size());
    const int after = static_cast<int>(rows.size());
    if (after > before) {
        beginInsertRows({}, before, after - 1);
        rows_.swap(rows);
        endInsertRows();
    } else if (after < before) {
        beginRemoveRows({}, after, before - 1);
        rows_.swap(rows);
        endRemoveRows();
    } else {
        rows_.swap(rows);
    }
    // Every row that a fill writes is repainted, also where its text did not change.
    if (after > 0) emit dataChanged(index(0, 0), index(after - 1, kColumnCount - 1));
}

QString CountryModel::text(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= kColumnCount) return {};
    return rows_[static_cast<std::size_t>(row)].texts[static_cast<std::size_t>(column)];
}

int CountryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int CountryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant CountryModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
            return row.texts[static_cast<std::size_t>(index.column())];
        case Qt::FontRole:
            return row.major ? boldFont_ : regularFont_;
        case Qt::TextAlignmentRole:
            // Names start at the left; the mark column holds no text.
            return index.column() == save::ColumnIndex(save::Column::Country) ||
                           index.column() == save::ColumnIndex(save::Column::Mark)
                       ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                       : QVariant(Qt::AlignCenter);
        case MarkedRole:
            return row.marked;
        case MajorRole:
            return row.major;
        default:
            return {};
    }
}

QVariant CountryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    switch (role) {
        case Qt::DisplayRole:
            return DecodeSystemText(HeaderText(section));
        case Qt::FontRole:
            return boldFont_;
        case Qt::TextAlignmentRole:
            return QVariant(Qt::AlignCenter);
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

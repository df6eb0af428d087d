// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <array>
#include <string>
#include <variant>
#include <vector>

#include "sharedname.h"

namespace tovix::save {

// One country's figures as taken from a save file. The field order is the numbering of the sort
// keys: key k means field k (Marked = 1 ... Infra = 12), grid column c shows field c + 1, and
// Major has neither.
struct TCountryRec {
    bool Marked = false;
    std::string Tag;
    SharedName Name;  // shared with every record of the tag, and with the name table
    std::int32_t BadBoy = 0;
    double Treasury = 0;
    double Income = 0;
    double Inflation = 0;
    std::int32_t Land = 0;
    std::int32_t Naval = 0;
    std::int32_t Stability = 0;
    std::int32_t Trade = 0;
    std::int32_t Infra = 0;
    bool Major = false;

    friend bool operator==(const TCountryRec&, const TCountryRec&) = default;
};

// The twelve columns of the country table, in their order. Column c shows field c + 1 of
// TCountryRec, so its sort key is c + 1.
enum class Column : int {
    Mark,
    Tag,
    Country,
    BadBoy,
    Treasury,
    Income,
    Inflation,
    Land,
    Naval,
    Stability,
    Trade,
    Infra,
};
inline constexpr int kColumnCount = 12;
// The leading columns (mark and tag) that stay in place while the table scrolls sideways.
inline constexpr int kFixedColumns = 2;

constexpr int ColumnIndex(Column column) {
    return static_cast<int>(column);
}
// The sort key of a column: the number of the field it shows.
constexpr int SortKeyOf(int column) {
    return column + 1;
}
// The column that shows the field of a signed sort key.
constexpr int ColumnOfKey(int key) {
    return (key < 0 ? -key : key) - 1;
}

// A field of TCountryRec; monostate names none.
using FieldPointer =
    std::variant<std::monostate, bool TCountryRec::*, std::string TCountryRec::*,
                 SharedName TCountryRec::*, std::int32_t TCountryRec::*, double TCountryRec::*>;
// The field that each column shows, in the order of Column.
inline constexpr std::array<FieldPointer, kColumnCount> kColumnFields = {
    &TCountryRec::Marked,   &TCountryRec::Tag,       &TCountryRec::Name,      &TCountryRec::BadBoy,
    &TCountryRec::Treasury, &TCountryRec::Income,    &TCountryRec::Inflation, &TCountryRec::Land,
    &TCountryRec::Naval,    &TCountryRec::Stability, &TCountryRec::Trade,     &TCountryRec::Infra,
};
static_assert(ColumnIndex(Column::Infra) + 1 == kColumnCount, "a column of Column is not counted");
static_assert(
    [] {
        for (const FieldPointer& field : kColumnFields) {
            if (std::holds_alternative<std::monostate>(field)) return false;
        }
        return true;
    }(),
    "a column shows no field");

// The field of a signed sort key (1 to 12, or -12 to -1); none for any other key.
constexpr FieldPointer FieldOfKey(std::int32_t key) {
    if (key == 0 || key < -kColumnCount || key > kColumnCount) return {};
    return kColumnFields[static_cast<std::size_t>(ColumnOfKey(key))];
}

// The field that `column` shows, for the columns of integers (BB, Land to Infra) and of
// fixed-point figures (Treasury, Income, Inflation); 0 for any other column.
std::int32_t IntegerField(const TCountryRec& rec, Column column);
double FixedField(const TCountryRec& rec, Column column);

// The ordered list of country records. Records are held by value; sorting only reorders them.
class CountryList {
public:
    std::size_t Count() const { return records_.size(); }
    bool Empty() const { return records_.empty(); }

    // The listed record itself; an index outside 0..Count()-1 raises
    // "List index out of bounds (%d)".
    TCountryRec& Item(long long index);
    const TCountryRec& Item(long long index) const;

    void Append(const TCountryRec& rec) { records_.push_back(rec); }
    void Clear() { records_.clear(); }
    void Swap(CountryList& other) noexcept { records_.swap(other.records_); }

    std::vector<TCountryRec>& Records() { return records_; }
    const std::vector<TCountryRec>& Records() const { return records_; }

private:
    std::vector<TCountryRec> records_;
};

}  // namespace tovix::save

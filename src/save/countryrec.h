// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <array>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "sharedname.h"

namespace tovix::save {

// One country's figures as taken from a save file. The columns of the table (kColumns below)
// show every field but Major, which the grid shows only as bold.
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

// A field of TCountryRec; monostate names none.
using FieldPointer =
    std::variant<std::monostate, bool TCountryRec::*, std::string TCountryRec::*,
                 SharedName TCountryRec::*, std::int32_t TCountryRec::*, double TCountryRec::*>;

// How a column's cell writes its field.
enum class CellFormat {
    Mark,     // the mark glyph; no text
    Text,     // the field's bytes as they are
    Integer,  // decimal digits, "-" when negative
    Fixed,    // fixed point with `decimals` decimals and the user's decimal symbol
};

enum class Align { Left, Center };

// What the country table knows of one of its columns. The scan (scanner.cpp) reads each column
// that has a keyword in a step of its own; the cell texts, the changes between two tables, the
// sort keys, the grid and the table writers take the rest from here.
struct ColumnFacts {
    std::string_view header;
    CellFormat format;
    int decimals;     // Fixed: the digits after the decimal symbol
    bool percent;     // Fixed: a share, written as a percentage with " %"
    Align align;      // in the grid
    bool figure;      // a figure whose change between two tables is shown
    bool riseIsGood;  // a figure: whether a rise is good news for the country
    // Its key in JSON: lower case, with the unit where the value is not what the cell shows
    // (inflation is the save's fraction, 0.025 for "2.50 %").
    std::string_view key;
    // The text in a country block that the figure follows; empty for the columns that the save
    // does not hold as such (the mark is the player's, the name comes from the name table).
    std::string_view keyword;
    FieldPointer field;  // the field of TCountryRec that the column shows
};

// The columns of the country table, in their order: a new column is its field in TCountryRec and
// its row here (and, for a figure, the step that reads it in scanner.cpp, which does not compile
// without it). Column c shows the field of its row; its sort key is c + 1.
inline constexpr auto kColumns = std::to_array<ColumnFacts>({
    // header  format  dec  %  grid align  figure  rise good  JSON key  keyword  field
    {"", CellFormat::Mark, 0, false, Align::Left, false, false, "marked", "", &TCountryRec::Marked},
    {"Tag", CellFormat::Text, 0, false, Align::Center, false, false, "tag",
     "tag = ", &TCountryRec::Tag},
    {"Country", CellFormat::Text, 0, false, Align::Left, false, false, "country", "",
     &TCountryRec::Name},
    {"BB", CellFormat::Integer, 0, false, Align::Center, true, false, "bb",
     "badboy = ", &TCountryRec::BadBoy},
    {"Treasury", CellFormat::Fixed, 0, false, Align::Center, true, true, "treasury",
     "treasury = ", &TCountryRec::Treasury},
    {"Income", CellFormat::Fixed, 1, false, Align::Center, true, true, "income",
     " income = ", &TCountryRec::Income},
    {"Inflation", CellFormat::Fixed, 2, true, Align::Center, true, false, "inflation_fraction",
     "inflation = ", &TCountryRec::Inflation},
    {"Land", CellFormat::Integer, 0, false, Align::Center, true, true, "land", "land = {",
     &TCountryRec::Land},
    {"Naval", CellFormat::Integer, 0, false, Align::Center, true, true, "naval", "naval = {",
     &TCountryRec::Naval},
    {"Stability", CellFormat::Integer, 0, false, Align::Center, true, true, "stability",
     "stability = {", &TCountryRec::Stability},
    {"Trade", CellFormat::Integer, 0, false, Align::Center, true, true, "trade", "trade = {",
     &TCountryRec::Trade},
    {"Infra", CellFormat::Integer, 0, false, Align::Center, true, true, "infra", "infra = {",
     &TCountryRec::Infra},
});
inline constexpr int kColumnCount = static_cast<int>(kColumns.size());
// The leading columns (mark and tag) that stay in place while the table scrolls sideways.
inline constexpr int kFixedColumns = 2;

// The column that shows `field`; -1 for a field that no column shows.
template <typename Value>
constexpr int ColumnOfField(Value TCountryRec::*field) {
    for (std::size_t c = 0; c < kColumns.size(); ++c) {
        // By reference, not through get_if's pointer: GCC's sanitizers make the address of a
        // constant no constant expression.
        const auto& shown = kColumns[c].field;
        if (std::holds_alternative<Value TCountryRec::*>(shown) &&
            std::get<Value TCountryRec::*>(shown) == field) {
            return static_cast<int>(c);
        }
    }
    return -1;
}

// The columns that the code names, each at the place of its field in kColumns.
enum class Column : int {
    Mark = ColumnOfField(&TCountryRec::Marked),
    Tag = ColumnOfField(&TCountryRec::Tag),
    Country = ColumnOfField(&TCountryRec::Name),
    BadBoy = ColumnOfField(&TCountryRec::BadBoy),
    Treasury = ColumnOfField(&TCountryRec::Treasury),
    Income = ColumnOfField(&TCountryRec::Income),
    Inflation = ColumnOfField(&TCountryRec::Inflation),
    Land = ColumnOfField(&TCountryRec::Land),
    Naval = ColumnOfField(&TCountryRec::Naval),
    Stability = ColumnOfField(&TCountryRec::Stability),
    Trade = ColumnOfField(&TCountryRec::Trade),
    Infra = ColumnOfField(&TCountryRec::Infra),
};

constexpr int ColumnIndex(Column column) {
    return static_cast<int>(column);
}
// The sort key of a column: its place counted from 1.
constexpr int SortKeyOf(int column) {
    return column + 1;
}
// The column of a signed sort key.
constexpr int ColumnOfKey(int key) {
    return (key < 0 ? -key : key) - 1;
}

static_assert(
    [] {
        for (std::size_t c = 0; c < kColumns.size(); ++c) {
            const ColumnFacts& facts = kColumns[c];
            if (std::holds_alternative<std::monostate>(facts.field)) return false;
            if (facts.figure && facts.keyword.empty()) return false;
            for (std::size_t d = 0; d < c; ++d) {
                if (kColumns[d].field == facts.field) return false;
            }
        }
        return true;
    }(),
    "every column shows a field of its own, and the save holds every figure under a keyword");
static_assert(ColumnIndex(Column::Mark) == 0 && kColumns[0].format == CellFormat::Mark,
              "the mark leads the table: sort key 1 puts the marked countries first");
static_assert(ColumnIndex(Column::Tag) == 1 && kFixedColumns == 2,
              "the mark and the tag stay in view");

// The field of a signed sort key (1 to kColumnCount, or its negative); none for any other key.
constexpr FieldPointer FieldOfKey(std::int32_t key) {
    if (key == 0 || key < -kColumnCount || key > kColumnCount) return {};
    return kColumns[static_cast<std::size_t>(ColumnOfKey(key))].field;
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

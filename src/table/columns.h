// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <string_view>

#include "save/countryrec.h"

// What the country table knows of each of its columns, stated once: the cell texts, the changes
// between two tables, the grid's model and delegate and the table writers read it from here.
// The record field, the scanner's keyword and the twelve sort keys of the old program stand
// beside it in save/ (TCountryRec, Column, SortKeyOf).
namespace tovix::table {

// How a column's cell writes its field.
enum class CellFormat {
    Mark,     // the mark glyph; no text
    Text,     // the field's bytes as they are
    Integer,  // decimal digits, "-" when negative
    Fixed,    // fixed point with `decimals` decimals and the user's decimal symbol
};

enum class Align { Left, Center };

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
};

inline constexpr std::array<ColumnFacts, save::kColumnCount> kColumns = {{
    // header      format           dec    %   grid align    figure rise good  JSON key
    {"", CellFormat::Mark, 0, false, Align::Left, false, false, "marked"},
    {"Tag", CellFormat::Text, 0, false, Align::Center, false, false, "tag"},
    {"Country", CellFormat::Text, 0, false, Align::Left, false, false, "country"},
    {"BB", CellFormat::Integer, 0, false, Align::Center, true, false, "bb"},
    {"Treasury", CellFormat::Fixed, 0, false, Align::Center, true, true, "treasury"},
    {"Income", CellFormat::Fixed, 1, false, Align::Center, true, true, "income"},
    {"Inflation", CellFormat::Fixed, 2, true, Align::Center, true, false, "inflation_fraction"},
    {"Land", CellFormat::Integer, 0, false, Align::Center, true, true, "land"},
    {"Naval", CellFormat::Integer, 0, false, Align::Center, true, true, "naval"},
    {"Stability", CellFormat::Integer, 0, false, Align::Center, true, true, "stability"},
    {"Trade", CellFormat::Integer, 0, false, Align::Center, true, true, "trade"},
    {"Infra", CellFormat::Integer, 0, false, Align::Center, true, true, "infra"},
}};

// The facts of grid column `column`; nothing outside 0 to 11.
constexpr const ColumnFacts* FactsOf(int column) {
    return column >= 0 && column < save::kColumnCount ? &kColumns[static_cast<std::size_t>(column)]
                                                      : nullptr;
}
constexpr const ColumnFacts& FactsOf(save::Column column) {
    return kColumns[static_cast<std::size_t>(save::ColumnIndex(column))];
}

// Whether `column` shows a figure whose change between two tables is shown. It reads the
// column table by index, never comparing a pointer into it with null: GCC with
// -fsanitize=undefined does not take such a comparison as a constant expression.
constexpr bool IsFigure(int column) {
    return column >= 0 && column < save::kColumnCount &&
           kColumns[static_cast<std::size_t>(column)].figure;
}

constexpr int FigureCount() {
    int count = 0;
    for (const ColumnFacts& c : kColumns) count += c.figure ? 1 : 0;
    return count;
}

static_assert(FactsOf(save::Column::Mark).format == CellFormat::Mark);
static_assert(FactsOf(save::Column::Tag).format == CellFormat::Text &&
              FactsOf(save::Column::Country).format == CellFormat::Text);
static_assert(save::kFixedColumns == 2, "the mark and the tag stay in view");
static_assert(
    [] {
        for (const ColumnFacts& c : kColumns) {
            if (c.key.empty()) return false;
            for (char ch : c.key) {
                if ((ch < 'a' || ch > 'z') && ch != '_') return false;
            }
        }
        return true;
    }(),
    "a JSON key is lower case");

}  // namespace tovix::table

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <string_view>

#include "save/countryrec.h"

// The column table and what follows from it. The table itself, each column's header, format,
// keyword and field stated once, stands in save/ beside the record (kColumns), where the scan
// reads it; the cell texts, the changes between two tables, the grid's model and delegate and the
// table writers read it through the names here.
namespace tovix::table {

using save::Align;
using save::CellFormat;
using save::ColumnFacts;
using save::kColumns;

// The facts of grid column `column`; nothing outside the table.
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
constexpr bool IsFigureColumn(int column) {
    return column >= 0 && column < save::kColumnCount &&
           kColumns[static_cast<std::size_t>(column)].figure;
}

constexpr int FigureCount() {
    int count = 0;
    for (const ColumnFacts& c : kColumns) count += c.figure ? 1 : 0;
    return count;
}

static_assert(FactsOf(save::Column::Tag).format == CellFormat::Text &&
              FactsOf(save::Column::Country).format == CellFormat::Text);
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

// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/celltext.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "columns/columns.h"

namespace tovix::view {

// Turns a country record into the texts of the grid's cells, guided by the facts that
// columns::FactsOf gives for a column; a column without facts yields an empty text.
std::string_view HeaderText(int col) {
    const columns::ColumnFacts* facts = columns::FactsOf(col);
    return facts ? facts->header : std::string_view();
}

std::string IntText(std::int32_t value) {
    return std::to_string(value);
}

std::string CellText(const save::TCountryRec& rec, int col, char decimalSymbol) {
    const columns::ColumnFacts* facts = columns::FactsOf(col);
    if (facts == nullptr) return {};
    const auto column = static_cast<save::Column>(col);
    switch (facts->format) {
        case columns::Format::Mark:
            break;  // the mark glyph, never text
        case columns::Format::Text:
            return column == save::Column::Tag ? rec.Tag : rec.Name;
        case columns::Format::Integer:
            return IntText(save::IntegerField(rec, column));
        case columns::Format::Fixed: {
            // With facts->percent set, FixedText forms the text of 100 times the value, so a field
            // of 0.125 with two decimals gives "12.50" here and "12.50 %" after the suffix.
            std::string text = FixedText(save::FixedField(rec, column), facts->decimals,
                                         decimalSymbol, facts->percent);
            if (facts->percent) text += " %";
            return text;
        }
    }
    return {};
}

}  // namespace tovix::view

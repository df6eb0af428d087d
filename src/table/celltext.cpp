// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/celltext.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "table/columns.h"

namespace tovix::table {

// Turns column headings and record fields into display text by looking up the column's facts and
// letting the format found there choose the conversion. A column index without facts ends in empty
// text, before the record is touched.
std::string_view HeaderText(int col) {
    const ColumnFacts* facts = FactsOf(col);
    return facts ? facts->header : std::string_view();
}

std::string IntText(std::int32_t value) {
    return std::to_string(value);
}

std::string CellText(const save::TCountryRec& rec, int col, char decimalSymbol) {
    const ColumnFacts* facts = FactsOf(col);
    if (facts == nullptr) return {};
    const auto column = static_cast<save::Column>(col);
    switch (facts->format) {
        case CellFormat::Mark:
            break;  // the mark glyph, never text
        case CellFormat::Text:
            return column == save::Column::Tag ? rec.Tag : std::string(rec.Name.View());
        case CellFormat::Integer:
            return IntText(save::IntegerField(rec, column));
        case CellFormat::Fixed: {
            std::string text = FixedText(save::FixedField(rec, column), facts->decimals,
                                         decimalSymbol, facts->percent);
            // FixedText has already multiplied by 100 here, so 0.125 with one decimal and "."
            // reads "12.5 %"; "NAN" and "INF" get the sign too.
            if (facts->percent) text += " %";
            return text;
        }
    }
    return {};
}

}  // namespace tovix::table

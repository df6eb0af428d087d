#include "view/celltext.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace tovix::view {

namespace {

constexpr std::array<std::string_view, kColumnCount> kHeaders = {
    "",          "Tag",  "Country", "BB",        "Treasury", "Income",
    "Inflation", "Land", "Naval",   "Stability", "Trade",    "Infra"};

}  // namespace

std::string_view HeaderText(int col) {
    if (col < 0 || col >= kColumnCount) return {};
    return kHeaders[static_cast<std::size_t>(col)];
}

std::string IntText(std::int32_t value) {
    return std::to_string(value);
}

std::string CellText(const save::TCountryRec& rec, int col, char decimalSymbol) {
    using save::Column;
    switch (static_cast<Column>(col)) {
        case Column::Tag:
            return rec.Tag;
        case Column::Country:
            return rec.Name;
        case Column::BadBoy:
            return IntText(rec.BadBoy);
        case Column::Treasury:
            return FixedText(rec.Treasury, 0, decimalSymbol);
        case Column::Income:
            return FixedText(rec.Income, 1, decimalSymbol);
        case Column::Inflation:
            return FixedText(rec.Inflation, 2, decimalSymbol, true) + " %";
        case Column::Land:
            return IntText(rec.Land);
        case Column::Naval:
            return IntText(rec.Naval);
        case Column::Stability:
            return IntText(rec.Stability);
        case Column::Trade:
            return IntText(rec.Trade);
        case Column::Infra:
            return IntText(rec.Infra);
        case Column::Mark:
            break;  // the mark glyph, never text
    }
    return {};
}

}  // namespace tovix::view

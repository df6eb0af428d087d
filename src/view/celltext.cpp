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
    switch (col) {
        case 1:
            return rec.Tag;
        case 2:
            return rec.Name;
        case 3:
            return IntText(rec.BadBoy);
        case 4:
            return FixedText(rec.Treasury, 0, decimalSymbol);
        case 5:
            return FixedText(rec.Income, 1, decimalSymbol);
        case 6:
            return FixedText(rec.Inflation, 2, decimalSymbol, true) + " %";
        case 7:
            return IntText(rec.Land);
        case 8:
            return IntText(rec.Naval);
        case 9:
            return IntText(rec.Stability);
        case 10:
            return IntText(rec.Trade);
        case 11:
            return IntText(rec.Infra);
        default:
            // Column 0 shows the mark glyph, never text.
            return {};
    }
}

}  // namespace tovix::view

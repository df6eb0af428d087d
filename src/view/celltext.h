#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "save/countryrec.h"

namespace tovix::view {

using save::kColumnCount;
using save::kFixedColumns;

// The header text of grid column `col` (0 to 11); column 0's is empty, and so is that of any
// `col` outside 0 to 11.
std::string_view HeaderText(int col);

// The decimal digits of `value`, with a leading "-" when negative.
std::string IntText(std::int32_t value);

// The fixed-point text of `value` with `decimals` (0, 1 or 2) decimals: the exact value reduced
// to 18 significant digits (ties to even), then rounded to `decimals` with halves away from zero;
// no "-" on a value that rounds to zero; scientific form ("1.5E18") at 10^18 and above.
// With `times100` the text is that of value x 100, formed exactly. The result depends only on
// the value's bits (no C library rounding, no long double). A negative `decimals` counts as 0.
// Infinities and NaNs, which the save reader never yields, give "INF", "-INF" and "NAN".
std::string FixedText(double value, int decimals, char decimalSymbol, bool times100 = false);

// The text of grid column `col` (0 to 11) in the row of `rec`; tag and name byte for byte.
// Column 0, and any `col` outside 0 to 11, gives the empty text.
std::string CellText(const save::TCountryRec& rec, int col, char decimalSymbol);

}  // namespace tovix::view

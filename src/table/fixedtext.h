// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace tovix::table {

// The fixed-point text of `value` with `decimals` (0, 1 or 2) decimals: the exact value reduced
// to 18 significant digits (ties to even), then rounded to `decimals` with halves away from zero;
// no "-" on a value that rounds to zero; scientific form ("1.5E18") at 10^18 and above.
// With `times100` the text is that of value x 100, formed exactly. The result depends only on
// the value's bits (exact conversions only: no printf, no long double). A negative `decimals`
// counts as 0.
// Infinities and NaNs, which the save reader never yields, give "INF", "-INF" and "NAN".
std::string FixedText(double value, int decimals, char decimalSymbol, bool times100 = false);

}  // namespace tovix::table

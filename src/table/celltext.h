// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "save/countryrec.h"
#include "table/fixedtext.h"

namespace tovix::table {

using save::kColumnCount;
using save::kFixedColumns;

// The header text of grid column `col` (0 to kColumnCount - 1); column 0's is empty, and so is
// that of any `col` outside them.
std::string_view HeaderText(int col);

// The decimal digits of `value`, with a leading "-" when negative.
std::string IntText(std::int32_t value);

// The text of grid column `col` in the row of `rec`; tag and name byte for byte. Column 0, and
// any `col` outside the table, gives the empty text.
std::string CellText(const save::TCountryRec& rec, int col, char decimalSymbol);

}  // namespace tovix::table

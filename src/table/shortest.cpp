// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/shortest.h"

#include <array>

#include "save/stdfill.h"

namespace tovix::table {

std::string ShortestDecimal(double value) {
    // The longest shortest form: a sign, 17 digits, a point and "e-308" (24), with room to spare.
    std::array<char, 32> text{};
    const auto result = save::ToChars(text.data(), text.data() + text.size(), value);
    return std::string(text.data(), result.ptr);
}

}  // namespace tovix::table

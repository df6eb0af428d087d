// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace tovix::table {

// The shortest decimal text that reads back as exactly `value`: "0.1", "5", "-0", "1e+22",
// "5e-324", as std::to_chars writes it without a format. The one place the conversion is made,
// so that a build whose library lacks it can fill it in here. Not for infinities and NaNs.
std::string ShortestDecimal(double value);

}  // namespace tovix::table

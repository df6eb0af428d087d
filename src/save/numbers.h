#pragma once

#include <cstdint>
#include <string_view>

// The two conversions of figures read from a save: integers and decimal reals.
namespace tovix::save {

// The decimal conversion of the money figures: the value of `text`, or -1 when it is not a valid
// decimal number. Raises "Floating point overflow" beyond the range of a double.
double ParseReal(std::string_view text);

// An optional "-" and one or more digits within the signed 32-bit range; anything else raises
// "'%s' is not a valid integer value".
std::int32_t StrToInt(std::string_view token);

}  // namespace tovix::save

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <bit>
#include <charconv>
#include <cstring>
#include <type_traits>

// What the core takes from the C++ library and an older library lacks, in one place: std::bit_cast
// and the conversions between double and text of <charconv> (libc++ 13, the browser build's
// library, has neither). Where the library has them, its own are used; the fill-ins in
// `stdfill` give exactly the same bytes and values and are compiled and tested on every build.
namespace tovix::save {

namespace stdfill {

// std::to_chars(first, last, value): the shortest text that reads back as `value`, fixed or
// scientific, whichever is shorter (fixed on a tie).
std::to_chars_result ToChars(char* first, char* last, double value);

// std::to_chars(first, last, value, format, precision) for scientific and fixed: the exact
// binary value rounded once, ties to even.
std::to_chars_result ToChars(char* first, char* last, double value, std::chars_format format,
                             int precision);

// std::from_chars(first, last, value, std::chars_format::general): the nearest double, ties to
// even; "inf", "infinity" and "nan" in any case; result_out_of_range (value unchanged) where the
// nearest is infinite or zero for a number that is not.
std::from_chars_result FromChars(const char* first, const char* last, double& value);

}  // namespace stdfill

template <class To, class From>
To BitCast(const From& from) noexcept {
#if defined(__cpp_lib_bit_cast)
    return std::bit_cast<To>(from);
#else
    static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<From> &&
                  std::is_trivially_copyable_v<To>);
    To to;
    std::memcpy(&to, &from, sizeof(To));
    return to;
#endif
}

// The library's conversions where it has them (it announces them with __cpp_lib_to_chars).
inline std::to_chars_result ToChars(char* first, char* last, double value) {
#if defined(__cpp_lib_to_chars)
    return std::to_chars(first, last, value);
#else
    return stdfill::ToChars(first, last, value);
#endif
}

inline std::to_chars_result ToChars(char* first, char* last, double value, std::chars_format format,
                                    int precision) {
#if defined(__cpp_lib_to_chars)
    return std::to_chars(first, last, value, format, precision);
#else
    return stdfill::ToChars(first, last, value, format, precision);
#endif
}

inline std::from_chars_result FromChars(const char* first, const char* last, double& value) {
#if defined(__cpp_lib_to_chars)
    return std::from_chars(first, last, value, std::chars_format::general);
#else
    return stdfill::FromChars(first, last, value);
#endif
}

}  // namespace tovix::save

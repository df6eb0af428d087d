// SPDX-License-Identifier: GPL-3.0-or-later
#include "numbers.h"

#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "error.h"
#include "stdfill.h"

namespace tovix::save {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Numbers of at most 15 significant digits (below 2^53, so exact as a double) scaled by at most
// 10^22 (the largest power of ten that a double holds exactly) are read with one exact
// operation. This needs doubles computed as doubles, without wider intermediates.
constexpr std::size_t kFastPathDigits = 15;
constexpr long long kFastPathScale = 22;
constexpr bool kExactDoubleArithmetic = FLT_EVAL_METHOD == 0;
constexpr std::array<double, kFastPathScale + 1> kPowersOfTen = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22,
};

}  // namespace

std::int32_t StrToInt(std::string_view token) {
    std::size_t i = 0;
    const bool negative = !token.empty() && token[0] == '-';
    if (negative) i = 1;
    if (i == token.size()) ThrowNotAnInteger(token);
    long long value = 0;
    for (; i < token.size(); ++i) {
        if (!IsDigit(token[i])) ThrowNotAnInteger(token);
        value = value * 10 + (token[i] - '0');
        if (value > 2147483648LL) ThrowNotAnInteger(token);
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max()) ThrowNotAnInteger(token);
    return static_cast<std::int32_t>(value);
}

double ParseReal(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size()) return -1;  // nothing after the sign, or nothing at all

    const std::size_t numberStart = i;
    std::size_t intDigits = 0;
    std::size_t fractionDigits = 0;
    std::size_t firstNonZero = std::string_view::npos;  // index of the first significant digit
    // The digits as one integer, point left out, while they fit; `significant` counts them from
    // the first that is not 0.
    std::uint64_t digits = 0;
    std::size_t significant = 0;
    const auto takeDigit = [&](char c) {
        if (firstNonZero == std::string_view::npos && c != '0') firstNonZero = i;
        if (firstNonZero != std::string_view::npos && ++significant <= kFastPathDigits) {
            digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
        }
    };
    while (i < text.size() && IsDigit(text[i])) {
        takeDigit(text[i]);
        ++i;
        ++intDigits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) {
            takeDigit(text[i]);
            ++i;
            ++fractionDigits;
        }
    }
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        std::size_t j = i + 1;
        bool negativeExponent = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            negativeExponent = text[j] == '-';
            ++j;
        }
        if (j >= text.size() || !IsDigit(text[j])) return -1;
        while (j < text.size() && IsDigit(text[j])) {
            if (exponent < 100000000) exponent = exponent * 10 + (text[j] - '0');
            ++j;
        }
        if (negativeExponent) exponent = -exponent;
        i = j;
    }
    if (i != text.size()) return -1;  // anything left over, trailing blanks included

    double value = 0;
    const long long scale = exponent - static_cast<long long>(fractionDigits);
    if (firstNonZero != std::string_view::npos && significant <= kFastPathDigits &&
        scale >= -kFastPathScale && scale <= kFastPathScale && kExactDoubleArithmetic) {
        // Both factors are exact doubles, and one multiplication or division rounds the exact
        // value once, to nearest: the same double as the general path below gives.
        const auto mantissa = static_cast<double>(digits);
        value = scale < 0 ? mantissa / kPowersOfTen[static_cast<std::size_t>(-scale)]
                          : mantissa * kPowersOfTen[static_cast<std::size_t>(scale)];
    } else if (firstNonZero != std::string_view::npos) {
        // from_chars is exact and independent of the C locale. It rejects a mantissa without
        // digits before the point, so a leading point gets a zero in front; other numbers are
        // read where they stand.
        std::string withZero;
        std::string_view number = text.substr(numberStart, i - numberStart);
        if (intDigits == 0) {
            withZero.reserve(number.size() + 1);
            withZero.append(1, '0').append(number);
            number = withZero;
        }
        const auto result = FromChars(number.data(), number.data() + number.size(), value);
        if (result.ec == std::errc::result_out_of_range) {
            // Out of range either way: decide by the decimal order of the first significant digit.
            const long long pointIndex = static_cast<long long>(numberStart + intDigits);
            long long order = pointIndex - static_cast<long long>(firstNonZero) - 1;
            if (static_cast<long long>(firstNonZero) > pointIndex) ++order;  // skip the point
            if (order + exponent > 0) throw Error(std::string(kFloatingPointOverflow));
            value = 0;
        } else if (result.ec != std::errc() || result.ptr != number.data() + number.size()) {
            return -1;
        } else if (std::isinf(value)) {
            throw Error(std::string(kFloatingPointOverflow));
        }
    }
    return negative ? -value : value;
}

}  // namespace tovix::save

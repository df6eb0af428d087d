// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/fixedtext.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "save/stdfill.h"

namespace tovix::table {

namespace {

// Significant digits that a fixed-point text is reduced to before it is rounded to its decimals.
constexpr int kSignificantDigits = 18;

// A non-zero magnitude as 0.d1 d2 ... dn x 10^point, with d1 not zero.
struct DecimalDigits {
    std::string digits;
    int point = 0;
};

// A non-zero finite magnitude rounded to kSignificantDigits significant digits, to nearest with
// exact ties to even, trailing zeros dropped. std::to_chars with a precision converts the exact
// binary value (it is the shortest round-trip form only without one) and rounds it once, ties to
// even: on GCC 12's library it gave the digits of an exact big-integer expansion for every one of
// six million values tried (random bit patterns, exact ties at the 19th digit, the extremes).
DecimalDigits SignificantDigits(double magnitude) {
    // d.ddddddddddddddddde+XXX
    std::array<char, 32> text{};
    const auto result = save::ToChars(text.data(), text.data() + text.size(), magnitude,
                                      std::chars_format::scientific, kSignificantDigits - 1);
    const std::string_view written(text.data(), static_cast<std::size_t>(result.ptr - text.data()));
    const std::size_t e = written.find('e');
    DecimalDigits value;
    value.digits.reserve(kSignificantDigits);
    value.digits += written[0];
    value.digits.append(written.substr(2, e - 2));
    value.digits.erase(value.digits.find_last_not_of('0') + 1);
    int exponent = 0;
    const char* const exponentEnd = written.data() + written.size();
    const char* exponentStart = written.data() + e + 1;
    if (*exponentStart == '+') ++exponentStart;
    std::from_chars(exponentStart, exponentEnd, exponent);
    value.point = exponent + 1;
    return value;
}

// Adds one unit in the last place of a digit string; returns false when the carry runs out of
// the front (all nines), leaving the string all zeros.
bool IncrementDigits(std::string& digits) {
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return true;
        }
        digits[i] = '0';
    }
    return false;
}

// The digits of magnitude x 10^decimals rounded to an integer, halves (and more) away from
// zero; empty when that integer is zero.
std::string RoundToDecimals(const DecimalDigits& value, int decimals) {
    const int kept = value.point + decimals;
    const int count = static_cast<int>(value.digits.size());
    std::string scaled;
    if (kept > 0) {
        scaled = value.digits.substr(0, static_cast<std::size_t>(std::min(kept, count)));
        if (kept > count) scaled.append(static_cast<std::size_t>(kept - count), '0');
    }
    const char firstDropped = (kept >= 0 && kept < count) ? value.digits[kept] : '0';
    if (firstDropped >= '5' && !IncrementDigits(scaled)) scaled.insert(scaled.begin(), '1');
    return scaled;
}

std::string ScientificText(bool negative, const DecimalDigits& value, char decimalSymbol) {
    std::string text = negative ? "-" : "";
    text += value.digits[0];
    if (value.digits.size() > 1) {
        text += decimalSymbol;
        text.append(value.digits, 1);
    }
    text += 'E';
    text += std::to_string(value.point - 1);
    return text;
}

std::string FixedFromScaled(bool negative, std::string scaled, int decimals, char decimalSymbol) {
    const bool zero = scaled.empty();
    const auto width = static_cast<std::size_t>(decimals) + 1;
    if (scaled.size() < width) scaled.insert(0, width - scaled.size(), '0');
    std::string text = (negative && !zero) ? "-" : "";
    const std::size_t integerDigits = scaled.size() - static_cast<std::size_t>(decimals);
    text.append(scaled, 0, integerDigits);
    if (decimals > 0) {
        text += decimalSymbol;
        text.append(scaled, integerDigits);
    }
    return text;
}

// The fast path of FixedText, for the magnitudes that tables hold: a 128-bit product and 64-bit
// integers give the same two roundings as the digit strings above, without them.

struct Uint128 {
    std::uint64_t high;
    std::uint64_t low;
};

Uint128 Multiply(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t aLow = a & 0xFFFFFFFFu;
    const std::uint64_t aHigh = a >> 32;
    const std::uint64_t bLow = b & 0xFFFFFFFFu;
    const std::uint64_t bHigh = b >> 32;
    const std::uint64_t lowLow = aLow * bLow;
    const std::uint64_t lowHigh = aLow * bHigh;
    const std::uint64_t highLow = aHigh * bLow;
    const std::uint64_t middle = (lowLow >> 32) + (lowHigh & 0xFFFFFFFFu) + (highLow & 0xFFFFFFFFu);
    return {aHigh * bHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32),
            (middle << 32) | (lowLow & 0xFFFFFFFFu)};
}

// 5^27 is the largest power of 5 below 2^63, so a mantissa below 2^60 times it fits in 128 bits.
constexpr int kFastMaxScale = 27;
constexpr auto kPowersOf5 = [] {
    std::array<std::uint64_t, kFastMaxScale + 1> powers{};
    powers[0] = 1;
    for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 5;
    return powers;
}();
constexpr auto kPowersOf10 = [] {
    std::array<std::uint64_t, 19> powers{};
    powers[0] = 1;
    for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
    return powers;
}();
constexpr std::uint64_t kTen17 = kPowersOf10[17];
constexpr std::uint64_t kTen18 = kPowersOf10[18];
// More decimals than this go the general way (10^decimals must stay a small 64-bit factor).
constexpr int kFastMaxDecimals = 9;

// floor(value x 10^scale) for value = mantissa x 2^exponent, and how the part cut off compares
// with one half (-1, 0, +1). False when the floor does not fit in 64 bits.
bool ScaledFloor(std::uint64_t mantissa, int exponent, int scale, std::uint64_t& floor,
                 int& versusHalf) {
    // value x 10^scale = mantissa x 5^scale x 2^(exponent + scale)
    const Uint128 n = Multiply(mantissa, kPowersOf5[static_cast<std::size_t>(scale)]);
    const int shift = exponent + scale;
    versusHalf = -1;
    if (shift >= 0) {
        if (n.high != 0 || shift >= 64 || (n.low >> (63 - shift)) > 1) return false;
        floor = n.low << shift;
        return true;
    }
    const int cut = -shift;  // bits below the point
    std::uint64_t restHigh = 0;
    std::uint64_t restLow = 0;
    std::uint64_t halfHigh = 0;
    std::uint64_t halfLow = 0;
    if (cut < 64) {
        if ((n.high >> cut) != 0) return false;
        floor = (n.high << (64 - cut)) | (n.low >> cut);
        restLow = n.low & ((std::uint64_t{1} << cut) - 1);
        halfLow = std::uint64_t{1} << (cut - 1);
    } else if (cut < 128) {
        floor = cut == 64 ? n.high : n.high >> (cut - 64);
        restHigh = cut == 64 ? 0 : n.high & ((std::uint64_t{1} << (cut - 64)) - 1);
        restLow = n.low;
        if (cut == 64) {
            halfLow = std::uint64_t{1} << 63;
        } else {
            halfHigh = std::uint64_t{1} << (cut - 65);
        }
    } else {
        floor = 0;
        restHigh = n.high;  // the rest is all of n, far below one half
        restLow = n.low;
        return true;
    }
    if (restHigh != halfHigh) {
        versusHalf = restHigh > halfHigh ? 1 : -1;
    } else if (restLow != halfLow) {
        versusHalf = restLow > halfLow ? 1 : -1;
    } else {
        versusHalf = 0;
    }
    return true;
}

// The magnitude mantissa x 2^exponent (mantissa not zero, below 2^60) reduced to 18 significant
// digits with ties to even and then rounded to `decimals` with halves away from zero, as an
// integer count of 10^-decimals: the digits that RoundToDecimals gives. False, for the general
// path, when the value lies outside about 10^-9 to 10^(18 - decimals) or `decimals` is large.
bool RoundedScaledFast(std::uint64_t mantissa, int exponent, int decimals, std::uint64_t& scaled) {
    if (decimals > kFastMaxDecimals) return false;
    const int zeros = std::countr_zero(mantissa);
    mantissa >>= zeros;
    exponent += zeros;
    // The value lies in [2^binary, 2^(binary + 1)), so with 78913 / 2^18 (just below log10(2))
    // the first scale tried puts value x 10^scale at or next to [10^17, 10^18); it is corrected
    // one step at a time until the cut value has exactly 18 digits.
    const int binary = static_cast<int>(std::bit_width(mantissa)) - 1 + exponent;
    if (binary < -64 || binary > 64) return false;
    int scale = 17 - ((binary * 78913) >> 18);
    std::uint64_t digits = 0;  // the 18 leading digits, cut
    int versusHalf = 0;
    for (int attempt = 0;; ++attempt) {
        if (attempt == 4 || scale < decimals || scale > kFastMaxScale) return false;
        if (!ScaledFloor(mantissa, exponent, scale, digits, versusHalf) || digits >= kTen18) {
            --scale;
        } else if (digits < kTen17) {
            ++scale;
        } else {
            break;
        }
    }
    // Ties to even at the 18th digit; all nines carry into a 19th, which is then dropped.
    if (versusHalf > 0 || (versusHalf == 0 && digits % 2 == 1)) ++digits;
    if (digits == kTen18) {
        digits = kTen17;
        --scale;
        if (scale < decimals) return false;
    }
    // value = digits x 10^-scale; in units of 10^-decimals that is digits / 10^(scale-decimals).
    const int dropped = scale - decimals;
    if (dropped == 0) {
        scaled = digits;
    } else if (dropped > 18) {
        scaled = 0;  // below a tenth of the unit
    } else {
        const std::uint64_t unit = kPowersOf10[static_cast<std::size_t>(dropped)];
        scaled = digits / unit;
        if (digits % unit >= unit / 2) ++scaled;
    }
    return true;
}

// The fixed-point text of `scaled` units of 10^-decimals (decimals at most kFastMaxDecimals).
std::string FixedFromInteger(bool negative, std::uint64_t scaled, int decimals,
                             char decimalSymbol) {
    char digits[24];
    std::size_t count = 0;
    for (std::uint64_t rest = scaled; rest != 0; rest /= 10) {
        digits[count++] = static_cast<char>('0' + rest % 10);
    }
    const auto width = static_cast<std::size_t>(decimals) + 1;
    while (count < width) digits[count++] = '0';  // digits[] holds them last digit first
    char text[32];
    std::size_t n = 0;
    if (negative && scaled != 0) text[n++] = '-';
    for (std::size_t i = count; i-- > static_cast<std::size_t>(decimals);) text[n++] = digits[i];
    if (decimals > 0) {
        text[n++] = decimalSymbol;
        for (std::size_t i = static_cast<std::size_t>(decimals); i-- > 0;) text[n++] = digits[i];
    }
    return std::string(text, n);
}

}  // namespace

std::string FixedText(double value, int decimals, char decimalSymbol, bool times100) {
    decimals = std::max(decimals, 0);
    const auto bits = save::BitCast<std::uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    const auto biasedExponent = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);

    if (biasedExponent == 0x7FF) {
        if (fraction != 0) return "NAN";
        return negative ? "-INF" : "INF";
    }

    std::uint64_t mantissa = fraction;
    int exponent = -1074;  // subnormal scale
    if (biasedExponent != 0) {
        mantissa |= std::uint64_t{1} << 52;
        exponent = biasedExponent - 1075;
    }
    // At most 53 bits times 100 stays below 2^60: the product is exact.
    if (times100) mantissa *= 100;

    if (mantissa == 0) return FixedFromScaled(false, {}, decimals, decimalSymbol);

    if (std::uint64_t scaled = 0; RoundedScaledFast(mantissa, exponent, decimals, scaled)) {
        return FixedFromInteger(negative, scaled, decimals, decimalSymbol);
    }
    // x 100 moves the decimal point and leaves the digits as they are.
    DecimalDigits digits = SignificantDigits(std::fabs(value));
    if (times100) digits.point += 2;
    // 0.d1... x 10^point is at least 10^18 exactly when point exceeds 18.
    if (digits.point > kSignificantDigits) return ScientificText(negative, digits, decimalSymbol);
    return FixedFromScaled(negative, RoundToDecimals(digits, decimals), decimals, decimalSymbol);
}

}  // namespace tovix::table

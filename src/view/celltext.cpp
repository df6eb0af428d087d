#include "view/celltext.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tovix::view {

namespace {

constexpr std::array<std::string_view, kColumnCount> kHeaders = {
    "",          "Tag",  "Country", "BB",        "Treasury", "Income",
    "Inflation", "Land", "Naval",   "Stability", "Trade",    "Infra"};

// Significant digits that a fixed-point text is reduced to before it is rounded to its decimals.
constexpr int kSignificantDigits = 18;

// An unsigned integer in base 10^9 limbs, least significant first: just enough to expand
// m x 2^e exactly. The widest value is a 60-bit mantissa (a double's 53 bits times 100) times
// 5^1074 (the smallest subnormal's scale), about 770 decimal digits, so 96 limbs always suffice.
class BigDecimal {
public:
    explicit BigDecimal(std::uint64_t value) {
        do {
            limbs_[size_++] = static_cast<std::uint32_t>(value % kBase);
            value /= kBase;
        } while (value != 0);
    }

    // factor must stay below 2^32 so that limb x factor + carry fits in 64 bits.
    void Multiply(std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (std::size_t i = 0; i < size_; ++i) {
            const std::uint64_t product = std::uint64_t{limbs_[i]} * factor + carry;
            limbs_[i] = static_cast<std::uint32_t>(product % kBase);
            carry = product / kBase;
        }
        while (carry != 0) {
            limbs_[size_++] = static_cast<std::uint32_t>(carry % kBase);
            carry /= kBase;
        }
    }

    void MultiplyByPowerOf2(int exponent) {
        for (; exponent >= 29; exponent -= 29) Multiply(std::uint32_t{1} << 29);
        if (exponent > 0) Multiply(std::uint32_t{1} << exponent);
    }

    void MultiplyByPowerOf5(int exponent) {
        constexpr std::uint32_t kFivePow13 = 1220703125;  // the largest power of 5 below 2^31
        for (; exponent >= 13; exponent -= 13) Multiply(kFivePow13);
        std::uint32_t rest = 1;
        for (; exponent > 0; --exponent) rest *= 5;
        if (rest > 1) Multiply(rest);
    }

    // The decimal digits without leading zeros ("0" for zero).
    std::string Digits() const {
        std::string text = std::to_string(limbs_[size_ - 1]);
        for (std::size_t i = size_ - 1; i-- > 0;) {
            const std::string limb = std::to_string(limbs_[i]);
            text.append(9 - limb.size(), '0');
            text += limb;
        }
        return text;
    }

private:
    static constexpr std::uint64_t kBase = 1000000000;
    std::array<std::uint32_t, 96> limbs_{};
    std::size_t size_ = 0;
};

// A non-zero magnitude as 0.d1 d2 ... dn x 10^point, with d1 not zero.
struct DecimalDigits {
    std::string digits;
    int point = 0;
};

// The exact decimal expansion of mantissa x 2^exponent (mantissa not zero).
DecimalDigits ExpandExactly(std::uint64_t mantissa, int exponent) {
    // Trailing zero bits only lengthen the expansion of a negative exponent.
    if (exponent < 0) {
        const int shift = std::min(std::countr_zero(mantissa), -exponent);
        mantissa >>= shift;
        exponent += shift;
    }
    BigDecimal number(mantissa);
    int fractionDigits = 0;
    if (exponent >= 0) {
        number.MultiplyByPowerOf2(exponent);
    } else {
        // m x 2^-k = m x 5^k / 10^k.
        number.MultiplyByPowerOf5(-exponent);
        fractionDigits = -exponent;
    }
    DecimalDigits result;
    result.digits = number.Digits();
    result.point = static_cast<int>(result.digits.size()) - fractionDigits;
    return result;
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

// Rounds to at most kSignificantDigits digits, to nearest with exact ties to even, and drops
// trailing zeros.
void RoundToSignificant(DecimalDigits& value) {
    std::string& digits = value.digits;
    if (digits.size() > static_cast<std::size_t>(kSignificantDigits)) {
        const char first = digits[kSignificantDigits];
        bool up = first > '5';
        if (first == '5') {
            const bool beyondHalf =
                digits.find_first_not_of('0', kSignificantDigits + 1) != std::string::npos;
            const bool lastIsOdd = ((digits[kSignificantDigits - 1] - '0') % 2) != 0;
            up = beyondHalf || lastIsOdd;
        }
        digits.resize(kSignificantDigits);
        if (up && !IncrementDigits(digits)) {
            digits.front() = '1';  // all nines became 10^18: the trailing zeros go below
            ++value.point;
        }
    }
    digits.erase(digits.find_last_not_of('0') + 1);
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

}  // namespace

std::string_view HeaderText(int col) {
    if (col < 0 || col >= kColumnCount) return {};
    return kHeaders[static_cast<std::size_t>(col)];
}

std::string IntText(std::int32_t value) {
    return std::to_string(value);
}

std::string FixedText(double value, int decimals, char decimalSymbol, bool times100) {
    decimals = std::max(decimals, 0);
    const auto bits = std::bit_cast<std::uint64_t>(value);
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

    DecimalDigits digits = ExpandExactly(mantissa, exponent);
    RoundToSignificant(digits);
    // 0.d1... x 10^point is at least 10^18 exactly when point exceeds 18.
    if (digits.point > kSignificantDigits) return ScientificText(negative, digits, decimalSymbol);
    return FixedFromScaled(negative, RoundToDecimals(digits, decimals), decimals, decimalSymbol);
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

// SPDX-License-Identifier: GPL-3.0-or-later
// The fixed-point cell texts over arbitrary 64-bit patterns.
//
// The input's first eight bytes are the double's bits (little-endian, missing bytes zero), the
// ninth the decimal symbol ("." when absent). The value and the doubles around the nearest
// rounding halves are checked with 0, 1 and 2 decimals, with and without the factor 100,
// against a slow path of its own: the exact value as a binary big integer times a power of ten,
// cut to 19 digits with a sticky bit for what was dropped, rounded to 18 digits (ties to even)
// and then to the decimals (halves up) in integer arithmetic.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzzcheck.h"
#include "table/celltext.h"

namespace {

// An unsigned integer in 32-bit limbs, least significant first.
class BigUint {
public:
    explicit BigUint(std::uint64_t v) {
        limbs_.push_back(static_cast<std::uint32_t>(v));
        limbs_.push_back(static_cast<std::uint32_t>(v >> 32));
        Trim();
    }

    void MulSmall(std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (std::uint32_t& limb : limbs_) {
            const std::uint64_t t = std::uint64_t{limb} * factor + carry;
            limb = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
    }

    void ShiftLeft(int bits) {
        const auto words = static_cast<std::size_t>(bits / 32);
        const int rest = bits % 32;
        if (rest != 0) MulSmall(std::uint32_t{1} << rest);
        limbs_.insert(limbs_.begin(), words, 0);
    }

    // Divides in place; returns the remainder.
    std::uint32_t DivSmall(std::uint32_t divisor) {
        std::uint64_t rem = 0;
        for (std::size_t i = limbs_.size(); i-- > 0;) {
            const std::uint64_t cur = (rem << 32) | limbs_[i];
            limbs_[i] = static_cast<std::uint32_t>(cur / divisor);
            rem = cur % divisor;
        }
        Trim();
        return static_cast<std::uint32_t>(rem);
    }

    std::size_t Limbs() const { return limbs_.size(); }
    // Only for values of at most two limbs.
    std::uint64_t Low64() const {
        std::uint64_t v = limbs_.empty() ? 0 : limbs_[0];
        if (limbs_.size() > 1) v |= std::uint64_t{limbs_[1]} << 32;
        return v;
    }

private:
    void Trim() {
        while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
    }
    std::vector<std::uint32_t> limbs_;
};

constexpr std::uint64_t kTen18 = 1000000000000000000ULL;
constexpr std::uint64_t kTen19 = 10000000000000000000ULL;

// A non-zero magnitude mantissa x 2^exponent, reduced to 18 significant digits (ties to even):
// digits x 10^scale with 10^17 <= digits < 10^18, or fewer digits when the value has fewer.
struct Rounded {
    std::uint64_t digits;
    int scale;
};

Rounded RoundTo18(std::uint64_t mantissa, int exponent) {
    // mantissa x 2^exponent = n x 10^scale exactly.
    BigUint n(mantissa);
    int scale = 0;
    if (exponent >= 0) {
        n.ShiftLeft(exponent);
    } else {
        for (int k = 0; k < -exponent; ++k) n.MulSmall(5);  // m / 2^k = m x 5^k / 10^k
        scale = exponent;
    }
    // Cut to fewer than 20 digits; `sticky` records whether a non-zero digit was dropped.
    bool sticky = false;
    while (n.Limbs() >= 4) {  // at least 2^96 > 10^28: a ninefold cut keeps 19 digits
        sticky |= n.DivSmall(1000000000) != 0;
        scale += 9;
    }
    while (n.Limbs() > 2 || n.Low64() >= kTen19) {
        sticky |= n.DivSmall(10) != 0;
        ++scale;
    }
    std::uint64_t d = n.Low64();
    if (d >= kTen18) {  // 19 digits: round the last away, ties to even
        const std::uint64_t last = d % 10;
        d /= 10;
        ++scale;
        if (last > 5 || (last == 5 && (sticky || d % 2 == 1))) ++d;
        if (d == kTen18) {
            d /= 10;
            ++scale;
        }
    }
    return {d, scale};
}

int DigitCount(std::uint64_t v) {
    int n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

std::uint64_t Pow10(int n) {
    std::uint64_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

std::string Reference(bool negative, std::uint64_t mantissa, int exponent, int decimals,
                      char symbol) {
    const auto fixed = [&](std::string scaled, bool zero) {
        // `scaled` is the rounded magnitude x 10^decimals as a digit string.
        const auto width = static_cast<std::size_t>(decimals) + 1;
        if (scaled.size() < width) scaled.insert(0, width - scaled.size(), '0');
        std::string text = negative && !zero ? "-" : "";
        text += scaled.substr(0, scaled.size() - static_cast<std::size_t>(decimals));
        if (decimals > 0) text += symbol + scaled.substr(scaled.size() - decimals);
        return text;
    };
    if (mantissa == 0) return fixed("0", true);

    const Rounded r = RoundTo18(mantissa, exponent);
    const int order = DigitCount(r.digits) - 1 + r.scale;  // value in [10^order, 10^(order+1))
    if (order >= 18) {
        std::string digits = std::to_string(r.digits);
        digits.erase(digits.find_last_not_of('0') + 1);
        std::string text = negative ? "-" : "";
        text += digits[0];
        if (digits.size() > 1) text += symbol + digits.substr(1);
        return text + "E" + std::to_string(order);
    }
    const int shift = r.scale + decimals;  // magnitude x 10^decimals = digits x 10^shift
    if (shift >= 0) return fixed(std::to_string(r.digits) + std::string(shift, '0'), false);
    const int dropped = -shift;
    if (dropped > DigitCount(r.digits)) return fixed("0", true);  // below 0.1 x 10^-decimals
    const std::uint64_t unit = Pow10(dropped);
    std::uint64_t kept = r.digits / unit;
    if ((r.digits % unit) / (unit / 10) >= 5) ++kept;
    return fixed(std::to_string(kept), kept == 0);
}

std::string Describe(std::uint64_t bits, double value, int decimals, bool times100) {
    char shown[96];
    std::snprintf(shown, sizeof shown, "bits %016llx (%.17g), %d decimals%s",
                  static_cast<unsigned long long>(bits), value, decimals, times100 ? ", x100" : "");
    return shown;
}

void CheckValue(double value, char symbol) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    for (int decimals = 0; decimals <= 2; ++decimals) {
        for (const bool times100 : {false, true}) {
            const std::string got = tovix::table::FixedText(value, decimals, symbol, times100);
            std::string want;
            if (biased == 0x7FF) {
                want = fraction != 0 ? "NAN" : negative ? "-INF" : "INF";
            } else {
                const std::uint64_t mantissa =
                    biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
                const int exponent = biased == 0 ? -1074 : biased - 1075;
                want = Reference(negative, times100 ? mantissa * 100 : mantissa, exponent, decimals,
                                 symbol);
            }
            FUZZ_CHECK(got == want, "FixedText differs from the slow path",
                       Describe(bits, value, decimals, times100) + ": got " +
                           tovix::fuzz::Escape(got) + ", want " + tovix::fuzz::Escape(want));
        }
    }
    // The money columns are these texts.
    tovix::save::TCountryRec rec;
    rec.Treasury = rec.Income = rec.Inflation = value;
    FUZZ_CHECK(
        tovix::table::CellText(rec, 4, symbol) == tovix::table::FixedText(value, 0, symbol) &&
            tovix::table::CellText(rec, 5, symbol) == tovix::table::FixedText(value, 1, symbol) &&
            tovix::table::CellText(rec, 6, symbol) ==
                tovix::table::FixedText(value, 2, symbol, true) + " %",
        "money cells are not their fixed-point texts", Describe(bits, value, 2, true));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < 8 && i < size; ++i) bits |= std::uint64_t{data[i]} << (8 * i);
    const char symbol = size > 8 ? static_cast<char>(data[8]) : '.';
    double value;
    std::memcpy(&value, &bits, sizeof value);
    CheckValue(value, symbol);

    // Rounding is most delicate next to a half: also check the doubles nearest to the half
    // above floor(value x scale) for every scale that the texts use, and their neighbours.
    if (std::isfinite(value) && std::fabs(value) < 1e15) {
        for (const double scale : {1.0, 10.0, 100.0, 1000.0, 10000.0}) {
            const double half = (std::floor(value * scale) + 0.5) / scale;
            CheckValue(half, symbol);
            CheckValue(std::nextafter(half, HUGE_VAL), symbol);
            CheckValue(std::nextafter(half, -HUGE_VAL), symbol);
        }
    }
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Conversions between double and decimal text by exact integer arithmetic: a double is m x 2^e
// with integer m, so its decimal value is an integer (m x 2^e, or m x 5^-e) times a power of ten,
// and a decimal text is compared with the midpoints between neighbouring doubles, each an integer
// times a power of two. Big integers make every comparison exact, ties included; speed matters
// little, since these run only where the library lacks its own.
#include "save/stdfill.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tovix::save::stdfill {

namespace {

// A non-negative integer in base 2^32, least significant limb first, no leading zero limbs.
class BigInt {
public:
    explicit BigInt(std::uint64_t value = 0) {
        while (value != 0) {
            limbs_.push_back(static_cast<std::uint32_t>(value));
            value >>= 32;
        }
    }

    void MulSmall(std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (auto& limb : limbs_) {
            const std::uint64_t product = std::uint64_t{limb} * factor + carry;
            limb = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
        if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
        Trim();
    }

    void AddSmall(std::uint32_t addend) {
        std::uint64_t carry = addend;
        for (std::size_t i = 0; carry != 0; ++i) {
            if (i == limbs_.size()) limbs_.push_back(0);
            const std::uint64_t sum = std::uint64_t{limbs_[i]} + carry;
            limbs_[i] = static_cast<std::uint32_t>(sum);
            carry = sum >> 32;
        }
    }

    void MulPow5(long long exponent) {
        constexpr std::uint32_t kFive13 = 1220703125;  // 5^13, the largest power below 2^32
        for (; exponent >= 13; exponent -= 13) MulSmall(kFive13);
        std::uint32_t rest = 1;
        for (; exponent > 0; --exponent) rest *= 5;
        MulSmall(rest);
    }

    void Mul(const BigInt& other) {
        std::vector<std::uint32_t> product(limbs_.size() + other.limbs_.size(), 0);
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            std::uint64_t carry = 0;
            for (std::size_t j = 0; j < other.limbs_.size(); ++j) {
                const std::uint64_t t =
                    std::uint64_t{limbs_[i]} * other.limbs_[j] + product[i + j] + carry;
                product[i + j] = static_cast<std::uint32_t>(t);
                carry = t >> 32;
            }
            product[i + other.limbs_.size()] = static_cast<std::uint32_t>(carry);
        }
        limbs_ = std::move(product);
        Trim();
    }

    void ShiftLeft(long long bits) {
        if (limbs_.empty() || bits <= 0) return;
        const auto whole = static_cast<std::size_t>(bits / 32);
        const auto part = static_cast<unsigned>(bits % 32);
        if (part != 0) {
            std::uint32_t carry = 0;
            for (auto& limb : limbs_) {
                const std::uint32_t next = limb >> (32 - part);
                limb = (limb << part) | carry;
                carry = next;
            }
            if (carry != 0) limbs_.push_back(carry);
        }
        limbs_.insert(limbs_.begin(), whole, 0);
    }

    // The decimal digits, most significant first; "0" for zero.
    std::string Decimal() const {
        if (limbs_.empty()) return "0";
        std::vector<std::uint32_t> rest = limbs_;
        std::string reversed;
        while (!rest.empty()) {
            std::uint64_t remainder = 0;
            for (std::size_t i = rest.size(); i-- > 0;) {
                const std::uint64_t current = (remainder << 32) | rest[i];
                rest[i] = static_cast<std::uint32_t>(current / 1000000000u);
                remainder = current % 1000000000u;
            }
            while (!rest.empty() && rest.back() == 0) rest.pop_back();
            for (int k = 0; k < 9; ++k) {
                reversed += static_cast<char>('0' + remainder % 10);
                remainder /= 10;
            }
        }
        while (reversed.size() > 1 && reversed.back() == '0') reversed.pop_back();
        return std::string(reversed.rbegin(), reversed.rend());
    }

    friend int Compare(const BigInt& a, const BigInt& b) {
        if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
        for (std::size_t i = a.limbs_.size(); i-- > 0;) {
            if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
        }
        return 0;
    }

private:
    void Trim() {
        while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
    }

    std::vector<std::uint32_t> limbs_;
};

// A positive finite double as m x 2^e, m an integer (the hidden bit included).
struct Binary {
    std::uint64_t m;
    int e;
    bool lowerGapHalf;  // the gap to the next lower double is half the upper one (m = 2^52)
};

Binary Decompose(double value) {
    const auto bits = BitCast<std::uint64_t>(value);
    const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased == 0) return {fraction, -1074, false};
    return {fraction | (std::uint64_t{1} << 52), biased - 1075, fraction == 0 && biased > 1};
}

// Compares c x 10^k with b x 2^e, both non-negative.
int CompareScaled(const BigInt& c, long long k, const BigInt& b, long long e) {
    BigInt left = c;
    BigInt right = b;
    if (k >= 0) {
        left.MulPow5(k);
    } else {
        right.MulPow5(-k);
    }
    // left x 2^k against right x 2^e
    if (k > e) {
        left.ShiftLeft(k - e);
    } else {
        right.ShiftLeft(e - k);
    }
    return Compare(left, right);
}

// Whether the decimal c x 10^k reads as the positive finite `value` (nearest, ties to even).
// -1 when it lies below the values that do, +1 above, 0 when it reads as `value`.
int ReadsAs(const BigInt& c, long long k, double value) {
    const Binary x = Decompose(value);
    const bool even = (x.m & 1) == 0;
    const int upper = CompareScaled(c, k, BigInt(2 * x.m + 1), x.e - 1LL);
    if (upper > 0 || (upper == 0 && !even)) return 1;
    const int lower = x.lowerGapHalf ? CompareScaled(c, k, BigInt(4 * x.m - 1), x.e - 2LL)
                                     : CompareScaled(c, k, BigInt(2 * x.m - 1), x.e - 1LL);
    if (lower < 0 || (lower == 0 && !even)) return -1;
    return 0;
}

// A positive decimal as 0.d1 d2 ... dn x 10^point, d1 not zero, no trailing zeros.
struct Digits {
    std::string digits;
    long long point = 0;
};

// The exact decimal digits of m x 2^e (m not zero).
Digits ExactDigits(std::uint64_t m, long long e) {
    BigInt n(m);
    Digits result;
    if (e >= 0) {
        n.ShiftLeft(e);
        result.digits = n.Decimal();
        result.point = static_cast<long long>(result.digits.size());
    } else {
        n.MulPow5(-e);
        result.digits = n.Decimal();
        result.point = static_cast<long long>(result.digits.size()) + e;
    }
    result.digits.erase(result.digits.find_last_not_of('0') + 1);
    return result;
}

Digits ExactDigits(double value) {
    const Binary x = Decompose(value);
    return ExactDigits(x.m, x.e);
}

// Orders two positive decimals.
int Compare(const Digits& a, const Digits& b) {
    if (a.point != b.point) return a.point < b.point ? -1 : 1;
    const int order = a.digits.compare(b.digits);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// `value` rounded to `keep` significant digits (none: to a whole unit of 10^point), to nearest
// with ties to even; the result may be empty (zero) or carry into a new first digit.
Digits Rounded(const Digits& value, long long keep) {
    Digits result;
    result.point = value.point;
    const auto count = static_cast<long long>(value.digits.size());
    if (keep < 0) return result;  // below half a unit: zero
    if (keep >= count) {
        result.digits = value.digits;
        return result;
    }
    result.digits = value.digits.substr(0, static_cast<std::size_t>(keep));
    const char first = value.digits[static_cast<std::size_t>(keep)];
    const bool more = keep + 1 < count;  // no trailing zeros: anything after is non-zero
    const char last = keep > 0 ? result.digits.back() : '0';
    const bool up = first > '5' || (first == '5' && (more || (last - '0') % 2 == 1));
    if (up) {
        std::size_t i = result.digits.size();
        while (i > 0 && result.digits[i - 1] == '9') --i;
        if (i == 0) {
            result.digits.assign(1, '1');  // not = "1": GCC 12 for MinGW warns of an overlap there
            ++result.point;
        } else {
            result.digits.resize(i);
            ++result.digits[i - 1];
        }
    }
    result.digits.erase(result.digits.find_last_not_of('0') + 1);
    return result;
}

// Writes `text` to [first, last).
std::to_chars_result Put(char* first, char* last, std::string_view text) {
    if (static_cast<std::size_t>(last - first) < text.size()) {
        return {last, std::errc::value_too_large};
    }
    std::copy(text.begin(), text.end(), first);
    return {first + text.size(), std::errc()};
}

// The text of a value that is not finite, or "" for a finite one.
std::string_view NonFinite(double value) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    return {};
}

// "e+05", "e-300": the exponent of the scientific form, at least two digits.
std::string ExponentText(long long exponent) {
    std::string text = exponent < 0 ? "e-" : "e+";
    const std::string digits = std::to_string(exponent < 0 ? -exponent : exponent);
    if (digits.size() < 2) text += '0';
    return text + digits;
}

// d.ddd...e+XX with exactly `fractionDigits` digits after the point (none: no point).
std::string Scientific(const Digits& d, long long fractionDigits) {
    std::string digits = d.digits.empty() ? "0" : d.digits;
    digits.resize(static_cast<std::size_t>(fractionDigits + 1), '0');
    std::string text(1, digits[0]);
    if (fractionDigits > 0) text.append(".").append(digits, 1);
    return text + ExponentText(d.digits.empty() ? 0 : d.point - 1);
}

// ddd.ddd with exactly `fractionDigits` digits after the point (none: no point).
std::string Fixed(const Digits& d, long long fractionDigits) {
    std::string text;
    if (d.digits.empty() || d.point <= 0) {
        text.assign(1, '0');
    } else {
        text = d.digits.substr(0, static_cast<std::size_t>(std::min<long long>(
                                      d.point, static_cast<long long>(d.digits.size()))));
        text.resize(static_cast<std::size_t>(d.point), '0');
    }
    if (fractionDigits > 0) {
        text += '.';
        for (long long i = 0; i < fractionDigits; ++i) {
            const long long index = (d.digits.empty() ? 0 : d.point) + i;
            const bool inside =
                !d.digits.empty() && index >= 0 && index < static_cast<long long>(d.digits.size());
            text += inside ? d.digits[static_cast<std::size_t>(index)] : '0';
        }
    }
    return text;
}

// The shortest digits that read back as the positive finite `value`; of several that do, the
// nearest to it.
Digits Shortest(double value) {
    const Digits exact = ExactDigits(value);
    // The decimals that read as `value` lie between the midpoints to its neighbours, which they
    // may equal when its mantissa is even.
    const Binary x = Decompose(value);
    const bool even = (x.m & 1) == 0;
    const Digits upper = ExactDigits(2 * x.m + 1, x.e - 1LL);
    const Digits lower =
        x.lowerGapHalf ? ExactDigits(4 * x.m - 1, x.e - 2LL) : ExactDigits(2 * x.m - 1, x.e - 1LL);
    const auto readsAs = [&](const Digits& d) {
        const int below = Compare(d, upper);
        const int above = Compare(d, lower);
        return (below < 0 || (below == 0 && even)) && (above > 0 || (above == 0 && even));
    };
    for (long long length = 1;; ++length) {
        if (length >= static_cast<long long>(exact.digits.size())) return exact;
        const Digits nearest = Rounded(exact, length);
        // The candidates: the nearest text of this length and its two neighbours, as integers of
        // `length` digits times 10^k.
        std::string padded = nearest.digits;
        padded.resize(static_cast<std::size_t>(length), '0');
        const long long k = nearest.point - length;
        std::uint64_t c = 0;
        for (const char digit : padded) c = c * 10 + static_cast<std::uint64_t>(digit - '0');
        for (const std::uint64_t candidate : {c, c + 1, c - 1}) {
            if (candidate == 0) continue;
            Digits found;
            found.digits = std::to_string(candidate);
            found.point = k + static_cast<long long>(found.digits.size());
            found.digits.erase(found.digits.find_last_not_of('0') + 1);
            if (readsAs(found)) return found;
        }
    }
}

bool StartsWithNoCase(const char* first, const char* last, std::string_view word) {
    if (static_cast<std::size_t>(last - first) < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        char c = first[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
    return true;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Significant digits kept of a long number: a midpoint between two doubles has at most 767, so
// the digits beyond, when any is not zero, count as one non-zero digit.
constexpr std::size_t kKeptDigits = 800;

}  // namespace

std::to_chars_result ToChars(char* first, char* last, double value) {
    if (const std::string_view text = NonFinite(value); !text.empty())
        return Put(first, last, text);
    const std::string sign = std::signbit(value) ? "-" : "";
    if (value == 0) return Put(first, last, sign + "0");
    const Digits d = Shortest(std::fabs(value));
    const auto count = static_cast<long long>(d.digits.size());
    const long long exponent = d.point - 1;
    const long long scientificLength =
        count + (count > 1 ? 1 : 0) + static_cast<long long>(ExponentText(exponent).size());
    long long fixedLength = 0;
    if (exponent >= count - 1) {
        fixedLength = exponent + 1;
    } else if (exponent >= 0) {
        fixedLength = count + 1;
    } else {
        fixedLength = 1 - exponent + count;
    }
    if (fixedLength > scientificLength) return Put(first, last, sign + Scientific(d, count - 1));
    // A whole number is written with the exact digits of the double, which read back as it.
    if (exponent >= count - 1)
        return Put(first, last, sign + Fixed(ExactDigits(std::fabs(value)), 0));
    return Put(first, last, sign + Fixed(d, std::max<long long>(count - d.point, 0)));
}

std::to_chars_result ToChars(char* first, char* last, double value, std::chars_format format,
                             int precision) {
    if (const std::string_view text = NonFinite(value); !text.empty())
        return Put(first, last, text);
    if (precision < 0) precision = 6;
    const std::string sign = std::signbit(value) ? "-" : "";
    const Digits exact = value == 0 ? Digits{} : ExactDigits(std::fabs(value));
    if (format == std::chars_format::scientific) {
        return Put(first, last, sign + Scientific(Rounded(exact, precision + 1LL), precision));
    }
    if (format == std::chars_format::fixed) {
        return Put(first, last, sign + Fixed(Rounded(exact, exact.point + precision), precision));
    }
    return {last, std::errc::invalid_argument};  // not needed by the core
}

std::from_chars_result FromChars(const char* first, const char* last, double& value) {
    const char* p = first;
    const bool negative = p != last && *p == '-';
    if (negative) ++p;
    const double sign = negative ? -1.0 : 1.0;
    if (StartsWithNoCase(p, last, "inf")) {
        value = sign * std::numeric_limits<double>::infinity();
        return {p + (StartsWithNoCase(p, last, "infinity") ? 8 : 3), std::errc()};
    }
    if (StartsWithNoCase(p, last, "nan")) {
        p += 3;
        if (p != last && *p == '(') {
            const char* q = p + 1;
            while (q != last && (IsDigit(*q) || (*q >= 'a' && *q <= 'z') ||
                                 (*q >= 'A' && *q <= 'Z') || *q == '_')) {
                ++q;
            }
            if (q != last && *q == ')') p = q + 1;
        }
        value = std::copysign(std::numeric_limits<double>::quiet_NaN(), sign);
        return {p, std::errc()};
    }

    // The digits without the point and their leading zeros, and where the point stands among
    // them.
    std::string digits;
    bool dropped = false;  // a non-zero digit beyond kKeptDigits
    long long point = 0;
    std::size_t seen = 0;
    const auto take = [&](char c, bool beforePoint) {
        ++seen;
        if (digits.empty() && c == '0') {
            if (!beforePoint) --point;
            return;
        }
        if (beforePoint) ++point;
        if (digits.size() < kKeptDigits) {
            digits += c;
        } else if (c != '0') {
            dropped = true;
        }
    };
    for (; p != last && IsDigit(*p); ++p) take(*p, true);
    if (p != last && *p == '.') {
        for (++p; p != last && IsDigit(*p); ++p) take(*p, false);
    }
    if (seen == 0) return {first, std::errc::invalid_argument};
    if (p != last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        const bool negativeExponent = q != last && *q == '-';
        if (q != last && (*q == '-' || *q == '+')) ++q;
        if (q != last && IsDigit(*q)) {
            long long exponent = 0;
            for (; q != last && IsDigit(*q); ++q) {
                if (exponent < 100000000) exponent = exponent * 10 + (*q - '0');
            }
            point += negativeExponent ? -exponent : exponent;
            p = q;
        }
    }
    if (dropped) {
        digits += '1';
    } else {
        digits.erase(digits.find_last_not_of('0') + 1);
    }
    if (digits.empty()) {
        value = sign * 0.0;
        return {p, std::errc()};
    }
    // 0.digits x 10^point: below 10^-325 it is nearer to zero than to the least double, from
    // 10^309 on beyond the largest.
    if (point > 309 || point < -324) return {p, std::errc::result_out_of_range};

    BigInt c;
    for (const char d : digits) {
        c.MulSmall(10);
        c.AddSmall(static_cast<std::uint32_t>(d - '0'));
    }
    const long long k = point - static_cast<long long>(digits.size());
    // A first guess within a few doubles of the result, then steps to it.
    const std::size_t leading = std::min<std::size_t>(digits.size(), 17);
    std::uint64_t head = 0;
    for (std::size_t i = 0; i < leading; ++i) {
        head = head * 10 + static_cast<std::uint64_t>(digits[i] - '0');
    }
    const long long scale = point - static_cast<long long>(leading);
    double guess = static_cast<double>(head) * std::pow(10.0, static_cast<double>(scale / 2)) *
                   std::pow(10.0, static_cast<double>(scale - scale / 2));
    if (!std::isfinite(guess)) guess = std::numeric_limits<double>::max();
    for (;;) {
        if (guess == 0) {
            // Zero reads as every decimal up to half the least double, that one included.
            const int side = CompareScaled(c, k, BigInt(1), -1075);
            if (side <= 0) return {p, std::errc::result_out_of_range};
            guess = std::numeric_limits<double>::denorm_min();
            continue;
        }
        const int side = ReadsAs(c, k, guess);
        if (side == 0) break;
        if (side > 0 && guess == std::numeric_limits<double>::max()) {
            return {p, std::errc::result_out_of_range};
        }
        guess = std::nextafter(guess, side > 0 ? std::numeric_limits<double>::infinity() : 0.0);
    }
    value = sign * guess;
    return {p, std::errc()};
}

}  // namespace tovix::save::stdfill

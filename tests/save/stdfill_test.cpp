// SPDX-License-Identifier: GPL-3.0-or-later
// The fill-ins must give exactly what the C++ library gives where it has its own: the same bytes
// of text, the same doubles, the same error and the same end of what was read. Compared here with
// the library on hundreds of thousands of values: random bit patterns, decimal figures as saves
// hold them, the extremes, and the values where conversions go wrong: exact ties at the last
// digit kept, and decimal texts exactly on, just above and just below the midpoint between two
// doubles.
#include "save/stdfill.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace tovix::save {
namespace {

#if defined(__cpp_lib_to_chars)

std::uint64_t Bits(double value) {
    return BitCast<std::uint64_t>(value);
}

double FromBits(std::uint64_t bits) {
    return BitCast<double>(bits);
}

// Random doubles: every bit pattern (NaNs, infinities and subnormals among them), and figures of
// a save's kind (a few decimals, any magnitude).
std::vector<double> Values() {
    std::mt19937_64 random(20240611);
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0,
                                  0.1,
                                  0.3,
                                  100.0,
                                  1e15,
                                  1e16,
                                  1e21,
                                  1e22,
                                  1e23,
                                  9007199254740993.0,
                                  123456789012345680000.0,
                                  std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::denorm_min(),
                                  std::nextafter(std::numeric_limits<double>::min(), 0.0),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN(),
                                  -std::numeric_limits<double>::quiet_NaN()};
    for (int i = 0; i < 6000; ++i) values.push_back(FromBits(random()));
    std::uniform_int_distribution<int> exponent(-12, 12);
    for (int i = 0; i < 6000; ++i) {
        const auto mantissa = static_cast<double>(random() % 100000000);
        values.push_back(mantissa * std::pow(10.0, exponent(random)));
        values.push_back(-mantissa / 1000.0);
    }
    // Powers of two, where the gap below is half the gap above.
    for (int e = -1074; e < 1024; ++e) values.push_back(std::ldexp(1.0, e));
    return values;
}

// Doubles whose exact decimal value has 19 significant digits ending in 5: m x 2^-k with m odd
// is m x 5^k / 10^k, and for 10^18 <= m x 5^k < 10^19 the 18 digits that the cell texts keep
// end exactly half way.
std::vector<double> Ties() {
    std::mt19937_64 random(7);
    std::vector<double> ties;
    for (int k = 3; k <= 27; ++k) {
        long double power = 1;
        for (int i = 0; i < k; ++i) power *= 5;
        const auto low = static_cast<std::uint64_t>(std::ceil(1e18L / power));
        const auto high = std::min<std::uint64_t>(static_cast<std::uint64_t>(1e19L / power),
                                                  std::uint64_t{1} << 53);
        if (low >= high) continue;
        for (int i = 0; i < 400; ++i) {
            const std::uint64_t m = (low + random() % (high - low)) | 1;
            ties.push_back(std::ldexp(static_cast<double>(m), -k));
            // The same digits further from 1, where the ties are among the exponent's digits.
            ties.push_back(std::ldexp(static_cast<double>(m), -k - 60));
            ties.push_back(std::ldexp(static_cast<double>(m), 40 - k) * -1.0);
        }
    }
    return ties;
}

void ExpectSameText(double value, std::string_view what, std::to_chars_result expected,
                    std::to_chars_result actual, const char* expectedBegin,
                    const char* actualBegin) {
    ASSERT_EQ(actual.ec, expected.ec) << what << " of " << Bits(value);
    ASSERT_EQ(
        std::string_view(actualBegin, static_cast<std::size_t>(actual.ptr - actualBegin)),
        std::string_view(expectedBegin, static_cast<std::size_t>(expected.ptr - expectedBegin)))
        << what << " of bits " << Bits(value);
}

TEST(StdFill, ToCharsGivesTheLibrarysShortestText) {
    std::vector<double> values = Values();
    const std::vector<double> ties = Ties();
    values.insert(values.end(), ties.begin(), ties.end());
    for (const double value : values) {
        char expected[64];
        char actual[64];
        const auto e = std::to_chars(expected, expected + sizeof expected, value);
        const auto a = stdfill::ToChars(actual, actual + sizeof actual, value);
        ExpectSameText(value, "shortest", e, a, expected, actual);
    }
}

TEST(StdFill, ToCharsWithAPrecisionRoundsTiesToEven) {
    std::vector<double> values = Values();
    const std::vector<double> ties = Ties();
    values.insert(values.end(), ties.begin(), ties.end());
    for (const double value : values) {
        for (const int precision : {17, 0, 3, 16, 18}) {
            char expected[64];
            char actual[64];
            const auto e = std::to_chars(expected, expected + sizeof expected, value,
                                         std::chars_format::scientific, precision);
            const auto a = stdfill::ToChars(actual, actual + sizeof actual, value,
                                            std::chars_format::scientific, precision);
            ExpectSameText(value, "scientific", e, a, expected, actual);
        }
        if (std::fabs(value) < 1e20) {
            char expected[400];
            char actual[400];
            const auto e = std::to_chars(expected, expected + sizeof expected, value,
                                         std::chars_format::fixed, 2);
            const auto a = stdfill::ToChars(actual, actual + sizeof actual, value,
                                            std::chars_format::fixed, 2);
            ExpectSameText(value, "fixed", e, a, expected, actual);
        }
    }
    // Too little room: the library's error, and the end of the room.
    char small[4];
    const auto e = std::to_chars(small, small + 4, 123456.0, std::chars_format::scientific, 5);
    const auto a = stdfill::ToChars(small, small + 4, 123456.0, std::chars_format::scientific, 5);
    EXPECT_EQ(a.ec, e.ec);
    EXPECT_EQ(a.ptr, e.ptr);
}

void ExpectSameRead(std::string_view text) {
    double expected = 42;
    double actual = 42;
    const auto e = std::from_chars(text.data(), text.data() + text.size(), expected);
    const auto a = stdfill::FromChars(text.data(), text.data() + text.size(), actual);
    ASSERT_EQ(a.ec, e.ec) << text;
    ASSERT_EQ(a.ptr - text.data(), e.ptr - text.data()) << text;
    if (std::isnan(expected)) {
        ASSERT_TRUE(std::isnan(actual)) << text;
        ASSERT_EQ(std::signbit(actual), std::signbit(expected)) << text;
    } else {
        ASSERT_EQ(Bits(actual), Bits(expected)) << text;
    }
}

TEST(StdFill, FromCharsReadsWhatTheLibraryReads) {
    for (const std::string_view text : {"0",
                                        "-0",
                                        "1",
                                        "+1",
                                        "-",
                                        "",
                                        ".",
                                        "-.",
                                        ".5",
                                        "5.",
                                        "-.5e1",
                                        "1e",
                                        "1e+",
                                        "1e-",
                                        "1e+5x",
                                        "1E5",
                                        "e5",
                                        "1.2.3",
                                        " 1",
                                        "0x10",
                                        "1e400",
                                        "-1e400",
                                        "1e-400",
                                        "2e-324",
                                        "3e-324",
                                        "2.4703282292062327e-324",
                                        "2.4703282292062328e-324",
                                        "1.7976931348623158e308",
                                        "1.7976931348623159e308",
                                        "inf",
                                        "-INF",
                                        "Infinity",
                                        "infinit",
                                        "nan",
                                        "-nan",
                                        "NaN(123abc)",
                                        "nan(",
                                        "nan(1 2)",
                                        "00000000000000000000000000000000000012.5",
                                        "1e99999999999999999999",
                                        "1e-99999999999999999999",
                                        "0e999999",
                                        "0.000000000000000000000000000000000000000000000000001e51",
                                        "123456789012345678901234567890",
                                        "9007199254740993",
                                        "9007199254740993.0000000000000000000000000001"}) {
        ExpectSameRead(text);
    }
    std::vector<double> values = Values();
    const std::vector<double> ties = Ties();
    values.insert(values.end(), ties.begin(), ties.end());
    for (const double value : values) {
        if (!std::isfinite(value)) continue;
        char text[64];
        ExpectSameRead(std::string_view(
            text, static_cast<std::size_t>(std::to_chars(text, text + 64, value).ptr - text)));
        ExpectSameRead(std::string_view(
            text, static_cast<std::size_t>(
                      std::to_chars(text, text + 64, value, std::chars_format::scientific, 15).ptr -
                      text)));
    }
}

// The midpoint between two neighbouring doubles, exactly (a long double holds it), and texts a
// hair above and below it: the nearest double is decided by the last of several hundred digits.
TEST(StdFill, FromCharsDecidesMidpointsAsTheLibraryDoes) {
    static_assert(std::numeric_limits<long double>::digits >= 64 ||
                  std::numeric_limits<long double>::digits == 53);
    if constexpr (std::numeric_limits<long double>::digits < 64) {
        GTEST_SKIP() << "long double cannot hold a midpoint here";
    } else {
        std::mt19937_64 random(99);
        std::vector<double> values = Values();
        for (int i = 0; i < 3000; ++i) values.push_back(FromBits(random() >> 1));
        // Every second value: each costs four reads of some 800 digits, and the sanitizers'
        // build runs this too.
        for (std::size_t k = 0; k < values.size(); k += 2) {
            const double value = values[k];
            if (!std::isfinite(value) || value <= 0 ||
                value == std::numeric_limits<double>::max()) {
                continue;
            }
            const long double next = std::nextafter(value, std::numeric_limits<double>::infinity());
            const long double mid = (static_cast<long double>(value) + next) / 2;
            std::string text(1200, '\0');
            const auto r = std::to_chars(text.data(), text.data() + text.size(), mid,
                                         std::chars_format::scientific, 800);
            ASSERT_EQ(r.ec, std::errc());
            text.resize(static_cast<std::size_t>(r.ptr - text.data()));
            const std::size_t e = text.find('e');
            std::string mantissa = text.substr(0, e);
            mantissa.erase(mantissa.find_last_not_of('0') + 1);
            const std::string exponent = text.substr(e);
            ExpectSameRead(mantissa + exponent);
            ExpectSameRead(mantissa + "0000000001" + exponent);
            ExpectSameRead(mantissa + std::string(900, '0') + "1" + exponent);
            // Just below: the last digit one less, nines after it.
            std::string below = mantissa;
            if (below.back() != '.') {
                --below.back();
                ExpectSameRead(below + "99999" + exponent);
            }
        }
    }
}

#endif

TEST(StdFill, BitCastKeepsTheBits) {
    EXPECT_EQ(BitCast<std::uint64_t>(-2.0), 0xC000000000000000u);
    EXPECT_EQ(BitCast<double>(std::uint64_t{0x3FF0000000000000u}), 1.0);
}

}  // namespace
}  // namespace tovix::save

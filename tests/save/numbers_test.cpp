/*
 * Checks the number parser against exact expected values, against strtod for rounding, and at the
 * limits of a double. Malformed text gives -1 instead of an exception, so that result alone does
 * not tell an error from a real -1. Only overflow is expected to throw; underflow gives zero.
 */
#include "save/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "support/throwmsg.h"

namespace tovix::save {
namespace {

// Blanks may lead but not trail, and digits may be missing around the point or before the exponent
// ("e5" is 0), but not after the "e".
TEST(ParseReal, FollowsTheDecimalGrammar) {
    struct Case {
        std::string_view text;
        double value;
    } const cases[] = {
        {"120.5", 120.5}, {"-0.025", -0.025}, {".", 0},     {"-.", 0},     {"5.", 5},
        {".5", 0.5},      {"+2", 2},          {"  7", 7},   {"7 ", -1},    {"", -1},
        {"   ", -1},      {"-", -1},          {"+", -1},    {"1.2.3", -1}, {"1e3", 1000},
        {"1E-2", 0.01},   {"1e", -1},         {"1e+", -1},  {"e5", 0},     {"--1", -1},
        {"0001.50", 1.5}, {"1e-400", 0},      {"0.1", 0.1},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseReal(c.text), c.value) << c.text;
    // -0.0 == 0.0 holds, so only the sign bit shows that the minus was kept.
    EXPECT_TRUE(std::signbit(ParseReal("-0")));
}

// Short numbers take a quicker path than long ones; both must give the nearest double, as the
// C library's strtod does in the "C" locale.
TEST(ParseReal, GivesTheNearestDoubleOnBothSidesOfTheQuickPath) {
    // 9007199254740993 is 2^53 + 1, midway between two doubles, so it tests the tie rule; 1e22 is
    // exact as a double, 1e23 is not.
    const char* const numbers[] = {
        "288.714",          "0.1343",           "-21.829",           "999999999999999",
        "9999999999999999", "123456789012345e22", "123456789012345e23", "1e22",
        "1e23",             "1e-22",            "1e-23",             "0.0000000000000000000001",
        "4.35",             "0.3",              "8.589973e9",        "9007199254740993",
        "900719925474099.3", "1.00000000000000011", "0.000123456789012345", "120.50000000000000",
        "2.2250738585072014e-308", "5e-324", "1797693134862315e293",
    };
    for (const char* number : numbers) {
        EXPECT_EQ(ParseReal(number), std::strtod(number, nullptr)) << number;
    }
}

TEST(ParseReal, BeyondTheRangeOfADoubleIsAnOverflow) {
    // 18 digits and 291 zeros make 1.7976931348623157e308, the largest finite double.
    EXPECT_EQ(ParseReal("179769313486231570" + std::string(291, '0')),
              std::numeric_limits<double>::max());
    EXPECT_THROW_MSG(ParseReal("2" + std::string(308, '0')), "Floating point overflow");
    EXPECT_THROW_MSG(ParseReal("-1e309"), "Floating point overflow");
    EXPECT_THROW_MSG(ParseReal("0.001e99999999999999"), "Floating point overflow");
    // The value, 1e-5001, is far below the smallest subnormal.
    EXPECT_EQ(ParseReal("0." + std::string(5000, '0') + "1"), 0);
}

}  // namespace
}  // namespace tovix::save

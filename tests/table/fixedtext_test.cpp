// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/fixedtext.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "support/withcomma.h"

namespace tovix::table {
namespace {

using tovix::testing::WithComma;

// Fixed-point texts of the exact binary value: reduced to 18 significant digits with ties to
// even, then rounded half away from zero; scientific form at 10^18 and above.
TEST(FixedTextTest, ExactValueRoundedTwice) {
    constexpr double kMax = std::numeric_limits<double>::max();
    constexpr double kTiny = std::numeric_limits<double>::denorm_min();
    struct Case {
        double value;
        int decimals;
        bool times100;
        const char* text;
    };
    const Case cases[] = {
        // Zeros and values that round to zero never carry a sign.
        {0.0, 0, false, "0"},
        {-0.0, 2, false, "0.00"},
        {kTiny, 0, false, "0"},
        {kTiny, 2, true, "0.00"},
        {-kTiny, 2, false, "0.00"},
        {0.0004, 2, false, "0.00"},
        // The first dropped digit may be the first significant one.
        {0.005, 2, false, "0.01"},
        {-0.125, 2, false, "-0.13"},
        {0.995, 2, false, "0.99"},  // stored just below 0.995
        {9.5, 0, false, "10"},
        {0.1, 2, false, "0.10"},
        // Integer digits beyond a double's precision are shown as the exact value has them.
        {123456789012345678.0, 0, false, "123456789012345680"},
        {12345678901234567.0, 2, false, "12345678901234568.00"},
        // The nineteenth significant digit is an exact tie: 1000000000000000.125 keeps its even
        // 18th digit, so nothing is left to round at 2 decimals (halving the exact value away from
        // zero would give .13); .375 has an odd 18th digit and rounds up.
        {1000000000000000.125, 2, false, "1000000000000000.12"},
        {1000000000000000.375, 2, false, "1000000000000000.38"},
        {10000000000000.03125, 2, true, "1000000000000003.12"},  // x 100 = ...3.125 exactly
        // Around the edges of the quick path for everyday magnitudes (up to 10^16, and from
        // 10^-9), where the 18 digits take in digits of the binary fraction.
        {999999999999999.875, 2, false, "999999999999999.88"},
        {999999999999999.875, 2, true, "99999999999999987.50"},
        {999999999999999.875, 0, false, "1000000000000000"},
        {1000000000000000.125, 2, true, "100000000000000012.00"},  // an exact tie at digit 19
        {4503599627370495.5, 0, false, "4503599627370496"},
        {4503599627370495.5, 2, true, "450359962737049550.00"},
        {9007199254740994.0, 1, false, "9007199254740994.0"},
        {10000000000000002.0, 2, false, "10000000000000002.00"},
        {1e16, 0, false, "10000000000000000"},
        {-1.0000000000000003e-9, 2, true, "0.00"},
        {0.0049999999999999999, 2, false, "0.01"},  // the double nearest is 0.005000...0001
        {0.004999999999999999, 2, false, "0.00"},
        // The largest double below 10^18 stays fixed; 10^18 and above switch to scientific form.
        {999999999999999872.0, 2, false, "999999999999999872.00"},
        {9999999999999998.0, 2, true, "999999999999999800.00"},
        {1e18, 0, false, "1E18"},
        {1e16, 2, true, "1E18"},
        {1.5e18, 0, false, "1.5E18"},
        {-1.5e18, 2, false, "-1.5E18"},
        // The double nearest 10^23 lies below it; the one nearest 10^153 lies so close below that
        // the 18-digit rounding carries through all nines; the one nearest 10^300 lies above.
        {1e23, 1, false, "9.99999999999999916E22"},
        {1e153, 0, false, "1E153"},
        {-1e153, 2, false, "-1E153"},
        {1e300, 0, false, "1.00000000000000005E300"},
        {kMax, 2, false, "1.79769313486231571E308"},
        {-kMax, 0, false, "-1.79769313486231571E308"},
        {kMax, 2, true, "1.79769313486231571E310"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "value " << c.value << ", decimals " << c.decimals
                                          << (c.times100 ? ", x 100" : ""));
        EXPECT_EQ(FixedText(c.value, c.decimals, '.', c.times100), c.text);
        EXPECT_EQ(FixedText(c.value, c.decimals, ',', c.times100), WithComma(c.text));
    }
}

// Never produced by the save reader, but a stray infinity or NaN must still give a text.
TEST(FixedTextTest, NonFiniteValuesGiveFixedWords) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(FixedText(kInf, 2, '.'), "INF");
    EXPECT_EQ(FixedText(-kInf, 0, '.', true), "-INF");
    EXPECT_EQ(FixedText(std::numeric_limits<double>::quiet_NaN(), 1, '.'), "NAN");
}

}  // namespace
}  // namespace tovix::table

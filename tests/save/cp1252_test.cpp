// SPDX-License-Identifier: GPL-3.0-or-later
#include "save/cp1252.h"

#include <gtest/gtest.h>

#include <string>

namespace tovix::save {
namespace {

// Checks the conversions between code page 1252 and UTF-8, the test for well-formed UTF-8 and the
// folding of letters to their small forms. Fixed pairs of bytes and texts pin single results.
// Loops over the 256 byte values then compare functions with one another: a conversion with its
// inverse, the folder with the lowering of one byte.
TEST(Cp1252, EveryByteHasItsUnicodeCharacterAndComesBackFromUtf8) {
    struct Case {
        unsigned char byte;
        char32_t unicode;
        std::string utf8;
    } const cases[] = {
        {'A', U'A', "A"},
        {0x80, U'\u20AC', "\xE2\x82\xAC"},  // euro sign
        {0x81, U'\u0081', "\xC2\x81"},      // unassigned: the control of the same number
        {0x8A, U'\u0160', "\xC5\xA0"},      // S with caron
        {0x9F, U'\u0178', "\xC5\xB8"},      // Y with diaeresis
        {0xA0, U'\u00A0', "\xC2\xA0"},
        {0xC4, U'\u00C4', "\xC3\x84"},
        {0xFF, U'\u00FF', "\xC3\xBF"},
    };
    for (const Case& c : cases) {
        const std::string byte(1, static_cast<char>(c.byte));
        EXPECT_EQ(Cp1252ToUnicode(c.byte), c.unicode) << int{c.byte};
        EXPECT_EQ(Cp1252ToUtf8(byte), c.utf8) << int{c.byte};
    }
    std::string all;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never reach 256.
    // The text starts with a zero byte, so the conversions must go by its length.
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    std::string back;
    ASSERT_TRUE(Utf8ToCp1252(Cp1252ToUtf8(all), back));
    EXPECT_EQ(back, all);
}

TEST(Cp1252, Utf8ThatTheCodePageCannotHoldIsRefused) {
    std::string out;
    for (const std::string text : {
             "\xC3",              // cut short
             "\x84",              // a continuation byte alone
             "\xC0\x80",          // overlong
             "\xE2\x82",          // cut short
             "\xED\xA0\x80",      // a surrogate
             "\xCE\xB1",          // Greek alpha: not in the code page
             "\xF0\x9F\x98\x80",  // beyond the basic plane
         }) {
        EXPECT_FALSE(Utf8ToCp1252(text, out)) << text;
    }
    // The literal is split after \xB6 because the hex escape would take the "b" of "burg" as one
    // more digit.
    ASSERT_TRUE(
        Utf8ToCp1252("B\xC3\xB6"
                     "burg \xE2\x82\xAC",
                     out));
    EXPECT_EQ(out,
              "B\xF6"
              "burg \x80");
}

TEST(Cp1252, IsUtf8TakesEveryCharacterButNoIllFormedSequence) {
    for (const std::string text :
         {"", "plain",
          "B\xC3\xB6"
          "burg",
          "\xE2\x82\xAC", "\xCE\xB1", "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF"}) {
        EXPECT_TRUE(IsUtf8(text)) << text;
    }
    // \xE0\x9F\xBF is U+07FF in three bytes where two would do. \xF4\x90\x80\x80 would be
    // 0x110000, one past U+10FFFF, the last character, which is accepted above.
    for (const std::string text :
         {"\xC3", "\x84", "\xC0\x80", "\xE0\x9F\xBF", "\xED\xA0\x80", "\xF0\x8F\xBF\xBF",
          "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xF0\x9F\x98",
          "B\xF6"
          "burg"}) {
        EXPECT_FALSE(IsUtf8(text)) << text;
    }
}

TEST(Cp1252, LettersFoldToTheirSmallFormsAndNothingElseChanges) {
    const Cp1252CaseFold& fold = Cp1252CaseFold::Instance();
    // The distance to the small letter differs: C4 to E4 is 32, 8A to 9A is 16, 9F to FF is 96.
    EXPECT_EQ(fold.Fold("SWE \xC4\xD6\xDE \x8A\x8C\x8E\x9F"), "swe \xE4\xF6\xFE \x9A\x9C\x9E\xFF");
    // The multiplication sign, sharp s, micro sign and the small letters stay.
    EXPECT_EQ(fold.Fold("\xD7\xDF\xB5\xE4\xF7\xFF\x9A"), "\xD7\xDF\xB5\xE4\xF7\xFF\x9A");
    ASSERT_NE(fold.SingleBytes(), nullptr);
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        EXPECT_EQ((*fold.SingleBytes())[byte], Cp1252ToLower(byte));
        EXPECT_EQ(fold.Fold(std::string(1, static_cast<char>(b))),
                  std::string(1, static_cast<char>(Cp1252ToLower(byte))));
    }
}

}  // namespace
}  // namespace tovix::save

// SPDX-License-Identifier: GPL-3.0-or-later
#include "save/savetext.h"

#include <gtest/gtest.h>

#include <string>

namespace tovix::save {
namespace {

// Lines of every length from 0 to 70 bytes, each ended by CR LF, so that the line ends fall at
// every offset within a block of 64 bytes and on either side of a block's edge.
std::string LongCrLfText() {
    std::string text;
    for (int length = 0; length <= 70; ++length) {
        for (int i = 0; i < length; ++i) text += static_cast<char>('a' + (length + i) % 26);
        text += "\r\n";
    }
    return text;
}

std::string Normalised(std::string bytes) {
    EXPECT_TRUE(NormaliseLines(bytes));
    return bytes;
}

TEST(NormaliseLines, LongCrLfTextIsKept) {
    const std::string text = LongCrLfText();
    EXPECT_EQ(Normalised(text), text);
}

// One odd line end anywhere in a long text is found and made CR LF, wherever it stands.
TEST(NormaliseLines, OneOddLineEndAnywhereInALongText) {
    const std::string text = LongCrLfText();
    for (std::size_t cr = text.find('\r'); cr != std::string::npos; cr = text.find('\r', cr + 2)) {
        std::string loneLf = text;
        loneLf.erase(cr, 1);
        EXPECT_EQ(Normalised(loneLf), text) << "LF alone at " << cr;

        std::string loneCr = text;
        loneCr.erase(cr + 1, 1);
        EXPECT_EQ(Normalised(loneCr), text) << "CR alone at " << cr;

        // CR CR LF ends a line and then an empty line.
        std::string doubleCr = text;
        doubleCr.insert(cr, 1, '\r');
        std::string withEmptyLine = text;
        withEmptyLine.insert(cr, "\r\n");
        EXPECT_EQ(Normalised(doubleCr), withEmptyLine) << "CR CR LF at " << cr;
    }
}

}  // namespace
}  // namespace tovix::save

namespace tovix::save {
namespace {

TEST(SaveTextFind, RemembersSearchesOnlyWhileTheyHold) {
    SaveText text;
    text.Assign("a key b key c");
    EXPECT_EQ(text.Find("key", 0), 2u);
    EXPECT_EQ(text.Find("none", 1), std::string_view::npos);
    text.Consume(3);  // "ey b key c": the remembered occurrence is gone
    EXPECT_EQ(text.Find("key", 0), 5u);
    text.Consume(1);
    EXPECT_EQ(text.Find("key", 0), 4u) << "still the same occurrence";
    EXPECT_EQ(text.Find("none", 1), std::string_view::npos);

    ByteBuffer other;
    other.Assign("none key");
    text.Replace(other);  // a new text forgets everything
    EXPECT_EQ(text.Find("none", 1), 0u);
    EXPECT_EQ(text.Find("key", 0), 5u);
}

// The keyword search against the library's: near misses of every kind (first and last byte
// right, middle wrong; blanks at the end), at every offset, so that occurrences fall on both
// sides of each 32-byte step and within the last bytes, which the vector steps never reach.
TEST(FindKeyword, AgreesWithTheLibrarySearchEverywhere) {
    const std::string_view keywords[] = {"tag = ", "land = {", "country = {", " income = ", "ab"};
    std::string text;
    for (int i = 0; i < 40; ++i) {
        text += "tag =_tag =  tax = ";
        text.append(static_cast<std::size_t>(i % 7), 'x');
        text += i % 3 == 0 ? "land = {" : "land = [";
        text += " income =1 income = 1 country = ";
        if (i % 5 == 0) text += "country = {";
        text += "a";
    }
    text += "tag = ";  // ends the text exactly
    for (std::string_view keyword : keywords) {
        for (std::size_t length : {text.size(), text.size() - 1, std::size_t{40}, std::size_t{5}}) {
            const std::string_view view = std::string_view(text).substr(0, length);
            for (std::size_t from = 0; from <= view.size() + 1; ++from) {
                ASSERT_EQ(FindKeyword(view, keyword, from), view.find(keyword, from))
                    << "keyword \"" << keyword << "\" from " << from << " of " << length;
            }
        }
    }
}

}  // namespace
}  // namespace tovix::save

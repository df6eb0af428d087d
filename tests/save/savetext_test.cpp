// SPDX-License-Identifier: GPL-3.0-or-later
#include "save/savetext.h"
#include "save/texthash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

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

namespace tovix::save {
namespace {

// The hash is XXH64 with seed 0, the same on every platform, whole or fed in pieces of any size
// (the values are those of the reference implementation).
TEST(TextHash, IsXxh64WholeOrInPieces) {
    std::string long771;
    for (int round = 0; round < 3; ++round) {
        for (int b = 0; b < 256; ++b) long771 += static_cast<char>(b);
    }
    long771 += "xyz";
    struct Case {
        std::string text;
        std::uint64_t hash;
    } const cases[] = {
        {"", 0xEF46DB3751D8E999ULL},      {"a", 0xD24EC4F1A98C6E5BULL},
        {"abc", 0x44BC2CF5AD770999ULL},   {"header = {\r\n", 0x09D4526A93153309ULL},
        {long771, 0xE921A1B45BD779F8ULL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextHash::Of(c.text), c.hash) << c.text.size();
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{33}}) {
            TextHash hash;
            for (std::size_t at = 0; at < c.text.size(); at += piece) {
                hash.Feed(std::string_view(c.text).substr(at, piece));
            }
            EXPECT_EQ(hash.Value(), c.hash) << c.text.size() << " in pieces of " << piece;
        }
    }
}

// A text ends inside a block when more "{" than "}" stand outside double quotes, or a quote is
// never closed; the CR LF check rides along. Each text also inside a long one, so that the
// 64-byte steps and the bytes after them both meet it, and fed in pieces.
TEST(TextCheck, CountsBlocksOutsideQuotesAndChecksLineEnds) {
    struct Case {
        std::string text;
        bool inside;
        bool crLf;
    } const cases[] = {
        {"header = {\r\n}\r\n", false, true},
        {"header = {\r\n", true, true},
        {"a = { b = { c = 1 }\r\n", true, true},
        {"name = \"{{{\"\r\n", false, true},
        {"name = \"}\" x = {\r\n", true, true},
        {"name = \"never closed }\r\n", true, true},
        {"a = { }\n", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        for (const std::string& text :
             {c.text, std::string(200, ' ') + c.text, c.text + std::string(130, 'x')}) {
            for (const std::size_t piece : {text.size() + 1, std::size_t{5}, std::size_t{64}}) {
                for (const auto instructions :
                     {TextCheck::Instructions::Best, TextCheck::Instructions::Baseline}) {
                    TextCheck check(instructions);
                    for (std::size_t at = 0; at < text.size(); at += piece) {
                        check.Feed(std::string_view(text).substr(at, piece));
                    }
                    EXPECT_EQ(check.EndsInsideBlock(), c.inside) << c.text << " in " << text.size();
                }
            }
        }
        TextCheck check;
        check.Feed(c.text);
        EXPECT_EQ(check.CrLf(), c.crLf) << c.text;
    }
}

// Every cut of a text of blocks, quotes and line ends of both kinds, and the text from each of the
// 64 places a step can start at, are judged with either instructions as a look at one byte after
// the other judges them.
TEST(TextCheck, EveryCutOfAMixedTextIsJudgedByteByByte) {
    // Blocks open at most three deep and close again, so that a brace counted wrong anywhere
    // shows in the cuts after it.
    std::string text;
    for (int i = 0; i < 40; ++i) {
        text += i % 2 == 0 ? "a = {{ name = \"x}{\" b = {\r\n" : "}}} \"{\"{ }\n";
        text += std::string(static_cast<std::size_t>(i % 7), ' ');
    }
    const auto judge = [](std::string_view cut, const std::string& what) {
        long depth = 0;
        bool quoted = false;
        bool crLf = true;
        for (std::size_t i = 0; i < cut.size(); ++i) {
            if (cut[i] == '"') quoted = !quoted;
            if (!quoted && cut[i] == '{') ++depth;
            if (!quoted && cut[i] == '}') --depth;
            if ((cut[i] == '\n') != (i > 0 && cut[i - 1] == '\r')) crLf = false;
        }
        for (const auto instructions :
             {TextCheck::Instructions::Best, TextCheck::Instructions::Baseline}) {
            TextCheck check(instructions);
            check.Feed(cut);
            EXPECT_EQ(check.EndsInsideBlock(), depth > 0 || quoted) << what;
            EXPECT_EQ(check.StillCrLf(), crLf) << what;
        }
    };
    for (std::size_t size = 0; size <= text.size(); ++size) {
        judge(std::string_view(text).substr(0, size), "the first " + std::to_string(size));
    }
    for (std::size_t start = 0; start < 64; ++start) {
        judge(std::string_view(text).substr(start), "from " + std::to_string(start));
    }
}

}  // namespace
}  // namespace tovix::save

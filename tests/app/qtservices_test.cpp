// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/qtservices.h"

#include <gtest/gtest.h>

#include <string>

#include "view/textcodec.h"

namespace tovix::app {
namespace {

// The regional list separator where it can stand between CSV fields; otherwise the choice of
// spreadsheet programs without one: ";" beside a decimal comma, else ",".
TEST(SpreadsheetSymbolsTest, TakeTheRegionalListSeparatorWhereCsvCanHoldIt) {
    struct Case {
        char decimal;
        const char16_t* list;
        char separator;
    } const cases[] = {
        {'.', u",", ','},  {',', u";", ';'},   {'.', u"", ','},          {',', u"", ';'},
        {',', u"|", '|'},  {'.', u"\t", '\t'}, {',', u"\u00A7", '\xA7'}, {',', u"\"", ';'},
        {'.', u"\n", ','}, {',', u";;", ';'},  {'.', u"\u061B", ','},
    };
    for (const Case& c : cases) {
        const table::SpreadsheetSymbols symbols =
            SpreadsheetSymbolsOf(c.decimal, QString::fromUtf16(c.list));
        EXPECT_EQ(symbols.separator, c.separator)
            << c.decimal << " " << QString::fromUtf16(c.list).toStdString();
        EXPECT_EQ(symbols.decimalSymbol, c.decimal);
    }
}

// The fold of a text of ASCII bytes, which takes a shorter way than others, is the Unicode fold of
// the decoded text as for any text; a text with a byte beyond ASCII folds as a whole.
TEST(QtCaseFoldTest, AsciiFoldsAsUnicodeDoes) {
    const QtCaseFold fold;
    for (int b = 1; b < 0x80; ++b) {
        const std::string text = std::string("Ab") + static_cast<char>(b);
        EXPECT_EQ(fold.Fold(text), view::DecodeSystemText(text).toCaseFolded().toStdString())
            << "byte " << b;
    }
    EXPECT_EQ(fold.Fold(""), "");
    // "TÖR" in the system's code page (Windows-1252 here), folded and written as UTF-8.
    const std::string mixed = view::EncodeSystemText(QStringLiteral(u"T\u00D6R"));
    if (mixed.size() == 3 && mixed[1] != '?') {
        EXPECT_EQ(fold.Fold(mixed), "t\xC3\xB6r");
    }
}

}  // namespace
}  // namespace tovix::app

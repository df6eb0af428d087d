// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/qtservices.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tovix::app

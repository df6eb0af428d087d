// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/celltext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "support/withcomma.h"

namespace tovix::table {
namespace {

using tovix::testing::WithComma;

save::TCountryRec RecordWithColumn(int col, double value) {
    save::TCountryRec rec;
    switch (col) {
        case 4:
            rec.Treasury = value;
            break;
        case 5:
            rec.Income = value;
            break;
        case 6:
            rec.Inflation = value;
            break;
        default:
            ADD_FAILURE() << "column " << col << " holds no float";
    }
    return rec;
}

// The money columns as the grid shows them: treasury with 0 decimals, income with 1 and
// inflation times 100 with 2 and " %". Exact halves round away from zero; a stored value just
// below a half rounds down; a negative value that rounds to zero has no sign.
TEST(CellTextTest, MoneyColumnsRoundHalvesAwayFromZero) {
    struct Case {
        int col;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {4, 2.5, "3"},           {4, -2.5, "-3"},        {4, 1234.5, "1235"},
        {4, -0.4, "0"},          {4, -0.6, "-1"},        {5, 12.25, "12.3"},
        {5, 999.96, "1000.0"},   {5, -0.04, "0.0"},      {5, -0.05, "-0.1"},
        {5, -3, "-3.0"},         {6, 0.1234, "12.34 %"}, {6, 0.00005, "0.01 %"},
        {6, -0.00004, "0.00 %"}, {6, 0.01005, "1.00 %"},  // the stored double lies below 0.01005
        {6, -1, "-100.00 %"},                             // an unreadable figure
        {5, 4.35, "4.3"},                                 // the stored double lies below 4.35
        {6, 0.0, "0.00 %"},      {4, -0.0, "0"},
    };
    for (const Case& c : cases) {
        const save::TCountryRec rec = RecordWithColumn(c.col, c.value);
        SCOPED_TRACE(::testing::Message() << "column " << c.col << ", value " << c.value);
        EXPECT_EQ(CellText(rec, c.col, '.'), c.text);
        EXPECT_EQ(CellText(rec, c.col, ','), WithComma(c.text));
    }
}

TEST(IntTextTest, PlainDecimalDigits) {
    EXPECT_EQ(IntText(0), "0");
    EXPECT_EQ(IntText(1000000), "1000000");
    EXPECT_EQ(IntText(-42), "-42");
    EXPECT_EQ(IntText(std::numeric_limits<std::int32_t>::max()), "2147483647");
    EXPECT_EQ(IntText(std::numeric_limits<std::int32_t>::min()), "-2147483648");
}

TEST(HeaderTextTest, AllColumns) {
    const std::vector<std::string_view> headers = {"",         "Tag",       "Country",   "BB",
                                                   "Treasury", "Income",    "Inflation", "Land",
                                                   "Naval",    "Stability", "Trade",     "Infra"};
    ASSERT_EQ(headers.size(), static_cast<std::size_t>(kColumnCount));
    for (int col = 0; col < kColumnCount; ++col) EXPECT_EQ(HeaderText(col), headers[col]);
    EXPECT_EQ(HeaderText(-1), "");
    EXPECT_EQ(HeaderText(kColumnCount), "");
}

// A whole row: texts pass through byte for byte (code-page bytes 0x80-0xFF included), integers
// as plain digits, and inflation with its " %".
TEST(CellTextTest, FullRow) {
    save::TCountryRec rec;
    rec.Marked = true;
    rec.Tag = "A\x80\xFF";
    rec.Name = std::string("M\xE9xico\0x", 8);
    rec.BadBoy = -7;
    rec.Treasury = 1234.5;
    rec.Income = -0.05;
    rec.Inflation = 0.1234;
    rec.Land = 12;
    rec.Naval = 0;
    rec.Stability = -3;
    rec.Trade = std::numeric_limits<std::int32_t>::max();
    rec.Infra = std::numeric_limits<std::int32_t>::min();
    rec.Major = true;

    const std::vector<std::string> expected = {
        "",        "A\x80\xFF",  std::string("M\xE9xico\0x", 8),
        "-7",      "1235",       "-0.1",
        "12.34 %", "12",         "0",
        "-3",      "2147483647", "-2147483648"};
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(kColumnCount));
    for (int col = 0; col < kColumnCount; ++col) {
        SCOPED_TRACE(::testing::Message() << "column " << col);
        EXPECT_EQ(CellText(rec, col, '.'), expected[col]);
        EXPECT_EQ(CellText(rec, col, ','),
                  col == 5 || col == 6 ? WithComma(expected[col]) : expected[col]);
    }
    EXPECT_EQ(CellText(rec, -1, '.'), "");
    EXPECT_EQ(CellText(rec, kColumnCount, '.'), "");
}

}  // namespace
}  // namespace tovix::table

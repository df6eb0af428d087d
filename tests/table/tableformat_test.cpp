// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/tableformat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/records.h"

namespace tovix::table {
namespace {

using save::CountryList;
using save::TCountryRec;

TCountryRec Rec(std::string tag, std::string name, std::int32_t badBoy, double treasury,
                double income, double inflation, bool marked = false, bool major = false) {
    // Land to Infra are fixed, which is why 5, 4, -1, 2, 3 recurs in the expected rows. Inflation
    // is a fraction: 0.025 shows as 2.50 %.
    TCountryRec rec;
    rec.Marked = marked;
    rec.Tag = std::move(tag);
    rec.Name = std::move(name);
    rec.BadBoy = badBoy;
    rec.Treasury = treasury;
    rec.Income = income;
    rec.Inflation = inflation;
    rec.Land = 5;
    rec.Naval = 4;
    rec.Stability = -1;
    rec.Trade = 2;
    rec.Infra = 3;
    rec.Major = major;
    return rec;
}

using testing::ListOf;

TEST(TsvFieldTest, EscapesBackslashAndTheLineBreakingBytesOnly) {
    // The backslash is doubled so that a field holding a backslash and a t stays distinct from one
    // holding a tab. Quotes, commas and semicolons pass unchanged. The literals are split after
    // \xE8 because the hex escape would otherwise take the d and e that follow as further digits.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"Sweden", "Sweden"},
        {"a\\b", "a\\\\b"},
        {"\\t", "\\\\t"},
        {"a\tb", "a\\tb"},
        {"AB\r", "AB\\r"},
        {"\r\n", "\\r\\n"},
        {"\"q\",;", "\"q\",;"},
        {"Su\xE8"
         "de \x01",
         "Su\xE8"
         "de \x01"},
    };
    for (const auto& [field, text] : cases) EXPECT_EQ(TsvField(field), text) << field;
}

TEST(CsvFieldTest, QuotesOnlyWhereRfc4180NeedsIt) {
    // A comma, a quote, a carriage return or a line feed puts the field in quotes, and quotes
    // inside it are doubled, so a lone quote becomes four. Spaces, semicolons, tabs and
    // backslashes need none.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"Sweden", "Sweden"},
        {" padded ", " padded "},
        {"a;b\tc\\", "a;b\tc\\"},
        {"12,3", "\"12,3\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"AB\r", "\"AB\r\""},
        {"line\nbreak", "\"line\nbreak\""},
        {"\xE9t\xE9", "\xE9t\xE9"},
    };
    for (const auto& [field, text] : cases) EXPECT_EQ(CsvField(field), text) << field;
}

TEST(RowFieldsTest, MarkCellTextsAndMajor) {
    // RowFields gives raw cell texts: 15,3 has no quotes here, and the tag with a carriage return
    // below comes back unescaped. Escaping and quoting are left to the writer of each format.
    const Fields major = RowFields(Rec("SWE",
                                       "Su\xE8"
                                       "de",
                                       3, 120.5, 15.25, 0.025, true, true),
                                   ',');
    EXPECT_EQ(major, (Fields{"*", "SWE",
                             "Su\xE8"
                             "de",
                             "3", "121", "15,3", "2,50 %", "5", "4", "-1", "2", "3", "yes"}));

    // Halves round away from zero: -2.5 gives -3, as 120.5 gives 121 above. -0.04 rounds to zero
    // and loses its sign.
    const Fields plain = RowFields(Rec("AB\r", "", -2, -2.5, -0.04, -1), '.');
    EXPECT_EQ(plain, (Fields{"", "AB\r", "", "-2", "-3", "0.0", "-100.00 %", "5", "4", "-1", "2",
                             "3", "no"}));
}

TEST(WriteTsvTest, HeaderThenOneEscapedLinePerRecordInListOrder) {
    std::string out;
    // ZZZ stays before the marked AB, since the writer neither sorts by tag nor moves marked
    // countries up.
    WriteTsv(ListOf({Rec("ZZZ", "Back\\slash", 1, 2, 3, 0.5, false, true),
                     Rec("AB\r", "Tab\there", 0, 0, 0, 0, true)}),
             '.', out);
    EXPECT_EQ(out,
              "Marked\tTag\tCountry\tBB\tTreasury\tIncome\tInflation\tLand\tNaval\tStability\t"
              "Trade\tInfra\tMajor\n"
              "\tZZZ\tBack\\\\slash\t1\t2\t3.0\t50.00 %\t5\t4\t-1\t2\t3\tyes\n"
              "*\tAB\\r\tTab\\there\t0\t0\t0.0\t0.00 %\t5\t4\t-1\t2\t3\tno\n");
}

TEST(WriteTsvTest, AnEmptyListGivesTheHeaderAlone) {
    std::string out;
    WriteTsv(CountryList{}, '.', out);
    EXPECT_EQ(out,
              "Marked\tTag\tCountry\tBB\tTreasury\tIncome\tInflation\tLand\tNaval\tStability\t"
              "Trade\tInfra\tMajor\n");
}

TEST(WriteCsvTest, QuotesFieldsThatHoldTheDecimalCommaAndEndsLinesWithCrLf) {
    std::string out;
    // With a decimal comma, 15,3 and 2,50 % contain the separator and must be quoted, while 121
    // need not be. Rows end in CR LF, unlike the single LF of WriteTsv.
    WriteCsv(ListOf({Rec("SWE", "Sweden, \"the\"", 3, 120.5, 15.25, 0.025, true, true)}), ',', out);
    EXPECT_EQ(out,
              "Marked,Tag,Country,BB,Treasury,Income,Inflation,Land,Naval,Stability,Trade,Infra,"
              "Major\r\n"
              "*,SWE,\"Sweden, \"\"the\"\"\",3,121,\"15,3\",\"2,50 %\",5,4,-1,2,3,yes\r\n");
}

// The CSV for spreadsheet programs: the system's list separator and decimal symbol, and no text
// of the save that a spreadsheet would run as a formula; figures that start with "-" stay figures.
TEST(WriteSpreadsheetCsvTest, TakesTheSymbolsAndKeepsTheSavesTextsText) {
    // An apostrophe goes before a tag or name that starts with =, +, -, @ or a carriage return;
    // the tab at the end of AB gets none. The figures -3 and -1 are left alone although they start
    // with a minus. The guard is part of the field when it is quoted, so the apostrophe before the
    // carriage return stands inside the quotes.
    const CountryList list =
        ListOf({Rec("SWE", "Sweden; \"the\"", -3, 120.5, 15.25, 0.025, true),
                Rec("=1+", "@SUM(A1)", 0, -0.5, 1, 0), Rec("+AB", "-Foo", 0, 0, 0, 0),
                Rec("AB\t", "\rX", 0, 0, 0, 0)});
    std::string out;
    // With a semicolon as separator, 15,3 needs no quotes, but the semicolon in Sweden's name
    // does.
    WriteSpreadsheetCsv(list, SpreadsheetSymbols{';', ','}, out);
    EXPECT_EQ(out,
              "Marked;Tag;Country;BB;Treasury;Income;Inflation;Land;Naval;Stability;Trade;Infra;"
              "Major\r\n"
              "*;SWE;\"Sweden; \"\"the\"\"\";-3;121;15,3;2,50 %;5;4;-1;2;3;no\r\n"
              ";'=1+;'@SUM(A1);0;-1;1,0;0,00 %;5;4;-1;2;3;no\r\n"
              ";'+AB;'-Foo;0;0;0,0;0,00 %;5;4;-1;2;3;no\r\n"
              ";AB\t;\"'\rX\";0;0;0,0;0,00 %;5;4;-1;2;3;no\r\n");

    // With the symbols of plain CSV it differs from WriteCsv only where it guards a formula.
    std::string spreadsheet, plain;
    // The default symbols act as a comma and a point. No text here starts like a formula, so both
    // writers must agree to the byte.
    WriteSpreadsheetCsv(ListOf({Rec("SWE", "Sweden, x", 3, 1.5, 2, 0.5)}), SpreadsheetSymbols{},
                        spreadsheet);
    WriteCsv(ListOf({Rec("SWE", "Sweden, x", 3, 1.5, 2, 0.5)}), '.', plain);
    EXPECT_EQ(spreadsheet, plain);
}

// Any single character may be the decimal symbol; the writers escape or quote it like any other
// character of a field, since the room for each line is made before the line is written.
TEST(WriteTsvTest, DecimalSymbolsThatAreSpecialToTheFormatAreEscapedOrQuoted) {
    const CountryList list = ListOf({Rec("SWE", "S", 3, 120.5, 15.25, 0.025)});
    // The expected cells are income and inflation with the separators around them, so a lost
    // escape or quote shows. As a decimal symbol in TSV, a tab is written as a backslash and a t;
    // in CSV a semicolon is not special and stays bare.
    struct Case {
        bool csv;
        char decimal;
        std::string_view cells;
    } const cases[] = {
        {false, '\t', "\t15\\t3\t2\\t50 %\t"},   {false, '\\', "\t15\\\\3\t2\\\\50 %\t"},
        {false, '\n', "\t15\\n3\t2\\n50 %\t"},   {true, '"', ",\"15\"\"3\",\"2\"\"50 %\","},
        {true, '\n', ",\"15\n3\",\"2\n50 %\","}, {true, ';', ",15;3,2;50 %,"},
    };
    for (const Case& c : cases) {
        std::string out;
        if (c.csv) {
            WriteCsv(list, c.decimal, out);
        } else {
            WriteTsv(list, c.decimal, out);
        }
        EXPECT_NE(out.find(c.cells), std::string::npos) << out;
    }
}

TEST(WriteAlignedTest, PadsColumnsToTheirWidestTextAndAlignsFiguresRight) {
    std::string out;
    // A column is as wide as its widest text after escaping: AB with its escaped carriage return
    // takes four places, hence four dashes under Tag, and -12 widens BB to three. Two blanks part
    // the columns, and the last one gets no padding.
    WriteAligned(ListOf({Rec("SWE", "Sweden", 3, 120.5, 15.25, 0.025, true, true),
                         Rec("AB\r", "", -12, -1500, 0, 0)}),
                 '.', TextEncoding::SaveBytes, out);
    EXPECT_EQ(out,
              "   Tag   Country   BB  Treasury  Income  Inflation  Land  Naval  Stability  Trade  "
              "Infra  Major\n"
              "   ----  -------  ---  --------  ------  ---------  ----  -----  ---------  -----  "
              "-----  -----\n"
              "*  SWE   Sweden     3       121    15.3     2.50 %     5      4         -1      2  "
              "    3  yes\n"
              "   AB\\r           -12     -1500     0.0     0.00 %     5      4         -1      2  "
              "    3  no\n");
}

// Names with letters beyond ASCII: in UTF-8 each takes two bytes but one place in the column.
TEST(WriteAlignedTest, InUtf8ColumnsLineUpByCharacters) {
    // The first tag is three bytes in the save and four in UTF-8, but takes three places. 0x80,
    // the euro sign in Windows-1252, becomes three bytes for one place, so Sweden with the sign is
    // eight characters wide, as the rule under Country shows.
    const CountryList list = ListOf({Rec("B\xD6"
                                         "B",
                                         "B\xF6"
                                         "burg",
                                         1, 1, 1, 0),
                                     Rec("SWE", "Sweden \x80", 2, 2, 2, 0)});
    std::string utf8;
    WriteAligned(list, '.', TextEncoding::Utf8, utf8);
    EXPECT_EQ(utf8,
              "   Tag  Country   BB  Treasury  Income  Inflation  Land  Naval  Stability  Trade  "
              "Infra  Major\n"
              "   ---  --------  --  --------  ------  ---------  ----  -----  ---------  -----  "
              "-----  -----\n"
              "   B\xC3\x96"
              "B  B\xC3\xB6"
              "burg     1         1     1.0     0.00 %     5      4 "
              "        -1      2      3  no\n"
              "   SWE  Sweden \xE2\x82\xAC   2         2     2.0     0.00 %     5      4         -1"
              "      2      3  no\n");
    // The save's own bytes line up by bytes, which are its characters.
    std::string bytes;
    WriteAligned(list, '.', TextEncoding::SaveBytes, bytes);
    EXPECT_NE(bytes.find("   B\xD6"
                         "B  B\xF6"
                         "burg     1 "),
              std::string::npos)
        << bytes;
    EXPECT_NE(bytes.find("   SWE  Sweden \x80   2 "), std::string::npos) << bytes;
}

TEST(WriteAlignedTest, ControlCharactersCannotReachTheTerminal) {
    // The explicit length of 8 keeps the zero byte and what follows it, since a string_view made
    // from the literal alone would stop there. 0x9D and 0x81 go out unchanged as save bytes but
    // are escaped for UTF-8, whereas 0x9B is a printable quote mark in Windows-1252 and is
    // decoded.
    struct Case {
        std::string_view field, saveBytes, utf8;
    } const cases[] = {
        {"A\x1B[2J", "A\\x1B[2J", "A\\x1B[2J"},  // escape: a terminal command
        {"tab\tcr\rlf\n\\", "tab\\tcr\\rlf\\n\\\\", "tab\\tcr\\rlf\\n\\\\"},
        {std::string_view("nul\0del\x7F", 8), "nul\\x00del\\x7F", "nul\\x00del\\x7F"},
        // Unassigned in Windows-1252: decoded they are control characters (0x9D is OSC).
        {"\x9D"
         "0;x\x81",
         "\x9D"
         "0;x\x81",
         "\\x9D0;x\\x81"},
        {"\x9B\xE9", "\x9B\xE9", "\xE2\x80\xBA\xC3\xA9"},  // single quote and e acute
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadableField(c.field, TextEncoding::SaveBytes), c.saveBytes) << c.field;
        EXPECT_EQ(ReadableField(c.field, TextEncoding::Utf8), c.utf8) << c.field;
    }
}

TEST(WriteAlignedTest, AnEmptyListGivesTheHeaderAndRule) {
    std::string out;
    // Without records the headings alone set the widths: three for Tag, two for BB.
    WriteAligned(CountryList{}, '.', TextEncoding::Utf8, out);
    EXPECT_EQ(out,
              "   Tag  Country  BB  Treasury  Income  Inflation  Land  Naval  Stability  Trade  "
              "Infra  Major\n"
              "   ---  -------  --  --------  ------  ---------  ----  -----  ---------  -----  "
              "-----  -----\n");
}

// Records each piece a writer hands on.
class PieceSink final : public TableSink {
public:
    // Each piece is copied into its own string, so the check does not depend on how long the
    // viewed bytes last.
    void Write(std::string_view lines) override { pieces.emplace_back(lines); }
    std::vector<std::string> pieces;
};

// The table goes out as it is written, whole lines a piece at a time: the memory of a line or two
// however long the table, and the same text as written at once.
TEST(TableSinkTest, EveryFormatHandsOnWholeLinesAPieceAtATime) {
    const std::string name(1000, 'n');  // 2,000 lines of more than 1 KB: some 2 MB a table
    CountryList now;
    CountryList earlier;
    for (int i = 0; i < 2000; ++i) {
        // The 2,000 records share 100 tags, 20 to a tag, so repeated tags have to be paired in
        // their order. The treasury goes from 2 * i to i, a change for each record but the first.
        now.Append(Rec("T" + std::to_string(i % 100), name, i, i, 1, 0.5));
        earlier.Append(Rec("T" + std::to_string(i % 100), name, i, 2 * i, 1, 0.5));
    }
    // Found only in the earlier list, so the writers that take the changes also meet a country
    // that is gone.
    earlier.Append(Rec("OLD", name, 1, 1, 1, 1));
    TableChanges changes;
    changes.Compare(earlier, now);

    using Write = void (*)(const CountryList&, const TableChanges&, TableSink&);
    const std::pair<std::string_view, Write> writers[] = {
        {"tsv",
         [](const CountryList& l, const TableChanges&, TableSink& o) { WriteTsv(l, '.', o); }},
        {"csv",
         [](const CountryList& l, const TableChanges&, TableSink& o) { WriteCsv(l, '.', o); }},
        {"aligned", [](const CountryList& l, const TableChanges&,
                       TableSink& o) { WriteAligned(l, '.', TextEncoding::Utf8, o); }},
        {"tsv since",
         [](const CountryList& l, const TableChanges& c, TableSink& o) { WriteTsv(l, c, '.', o); }},
        {"csv since",
         [](const CountryList& l, const TableChanges& c, TableSink& o) { WriteCsv(l, c, '.', o); }},
        {"aligned since",
         [](const CountryList& l, const TableChanges& c, TableSink& o) {
             WriteAligned(l, c, '.', TextEncoding::SaveBytes, o);
         }},
    };
    for (const auto& [format, write] : writers) {
        PieceSink sink;
        write(now, changes, sink);
        std::string whole;
        // A second run gathers the whole text, the reference for the joined pieces and for the
        // longest line.
        StringSink all(whole);
        write(now, changes, all);
        std::string joined;
        std::size_t longestLine = 0;
        for (std::size_t at = 0, end; (end = whole.find('\n', at)) != std::string::npos;
             at = end + 1) {
            longestLine = std::max(longestLine, end + 1 - at);
        }
        // A writer that built the whole table first and handed it on in one piece would fail here.
        ASSERT_GT(sink.pieces.size(), 10u) << format;
        for (const std::string& piece : sink.pieces) {
            // Lines are not split, so the last line added may take a piece past kSinkPiece, but by
            // less than the longest line, whose length counts its line feed.
            EXPECT_LT(piece.size(), kSinkPiece + longestLine) << format;
            EXPECT_EQ(piece.back(), '\n') << format;
            joined += piece;
        }
        EXPECT_EQ(joined, whole) << format;
        EXPECT_GT(whole.size(), 2000 * name.size()) << format;
    }
}

}  // namespace
}  // namespace tovix::table

// SPDX-License-Identifier: GPL-3.0-or-later
#include "tovix-table/options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tovix::command {
namespace {

using Args = std::vector<std::string>;

TEST(ParseOptionsTest, TakesEveryOptionInBothSpellingsAndKeepsRepeatsInOrder) {
    const Options options =
        ParseOptions({"--names", "names.csv", "--mark", "SWE", "--mark=dan", "--sort", "3",
                      "--sort=treasury", "--sort", "BB", "--decimal", ",", "--tsv", "save.eug"});
    EXPECT_FALSE(options.help);
    EXPECT_EQ(options.namesPath, "names.csv");
    // Marks stay as typed, so "dan" is not raised to upper case here; matching a tag without
    // regard to case is left to the run.
    EXPECT_EQ(options.marks, (Args{"SWE", "dan"}));
    // Numbers and header texts end up as column numbers: "3" is 3, "treasury" is 4 and "BB" is 3
    // again. The second 3 must not be dropped as a duplicate, because sorting by a column again
    // reverses its order.
    EXPECT_EQ(options.sortColumns, (std::vector<int>{3, 4, 3}));
    EXPECT_EQ(options.decimal, ',');
    EXPECT_EQ(options.format, Format::Tsv);
    EXPECT_EQ(options.savePath, "save.eug");
}

TEST(ParseOptionsTest, DefaultsLeaveTheChoicesToTheRun) {
    const Options options = ParseOptions({"save.eug"});
    // Unset is not the same as empty: without the option the run searches for a name table, while
    // an empty path asks for none.
    EXPECT_FALSE(options.namesPath.has_value());
    // Left unset so that the run can pick the symbol by format and locale.
    EXPECT_FALSE(options.decimal.has_value());
    EXPECT_EQ(options.format, Format::Aligned);
    EXPECT_TRUE(options.marks.empty());
    EXPECT_TRUE(options.sortColumns.empty());
}

TEST(ParseOptionsTest, CsvAndARepeatedFormatAreAccepted) {
    // Repeating one format is no conflict; two different ones are, as the rejected cases below
    // show.
    EXPECT_EQ(ParseOptions({"--csv", "s.eug", "--csv"}).format, Format::Csv);
}

TEST(ParseOptionsTest, HelpWinsOverEverythingElseButNotAsAValue) {
    EXPECT_TRUE(ParseOptions({"--help"}).help);
    // Help must win before any error is raised: the unknown option and the two files would each
    // throw UsageError on their own.
    EXPECT_TRUE(ParseOptions({"--bogus", "-h", "a", "b"}).help);
    EXPECT_TRUE(ParseOptions({"--mark", "SWE", "-h"}).help);
    // The value of an option is taken whatever it reads.
    const Options marked = ParseOptions({"--mark", "-h", "--names", "--help", "s.eug"});
    // Both help spellings are consumed here as values, "-h" by --mark and "--help" by --names,
    // which leaves s.eug as the save.
    EXPECT_FALSE(marked.help);
    EXPECT_EQ(marked.marks, (Args{"-h"}));
    EXPECT_EQ(marked.namesPath, "--help");
    EXPECT_EQ(marked.savePath, "s.eug");
    EXPECT_FALSE(ParseOptions({"--mark=-h", "s.eug"}).help);
}

TEST(ParseOptionsTest, Utf8IsAFlagForEveryFormat) {
    EXPECT_FALSE(ParseOptions({"s.eug"}).utf8);
    EXPECT_TRUE(ParseOptions({"--utf8", "s.eug"}).utf8);
    // The flag comes after the file, so parsing of options must not stop at the first file
    // argument.
    const Options csv = ParseOptions({"--csv", "s.eug", "--utf8"});
    EXPECT_TRUE(csv.utf8);
    EXPECT_EQ(csv.format, Format::Csv);
    EXPECT_THROW(ParseOptions({"--utf8=yes", "s.eug"}), UsageError);
}

TEST(ParseOptionsTest, JsonGoesWithTheTableTheChangesAndTheHistory) {
    EXPECT_EQ(ParseOptions({"--json", "--mark", "MIN", "--sort", "BB", "s.eug"}).format,
              Format::Json);
    EXPECT_EQ(ParseOptions({"--json", "--utf8", "--since", "o.eug", "s.eug"}).format, Format::Json);
    // Two files are accepted because of --history; without it a second save is an error.
    EXPECT_EQ(ParseOptions({"--history", "--json", "a.eug", "b.eug"}).format, Format::Json);
}

// The file arguments, and only they, are what the expansion makes of them (Windows' wildcards).
TEST(ParseOptionsTest, FileArgumentsAreExpandedOptionValuesNot) {
    const auto expand = [](const std::string& arg) -> std::vector<std::string> {
        if (arg == "c-*.eug") return {"c-1.eug", "c-2.eug"};
        if (arg.find('*') != std::string::npos) return {"(" + arg + ")"};
        return {arg};
    };
    const Options history =
        ParseOptions({"--history", "--names", "n*.csv", "c-*.eug", "--", "x*.eug"}, expand);
    // The "--" ends the options but not the expansion: x*.eug behind it still comes back as
    // (x*.eug).
    EXPECT_EQ(history.historyPaths, (Args{"c-1.eug", "c-2.eug", "(x*.eug)"}));
    EXPECT_EQ(history.namesPath, "n*.csv");
    const Options table = ParseOptions({"--since", "o*.eug", "--mark", "A*", "s*.eug"}, expand);
    EXPECT_EQ(table.savePath, "(s*.eug)");
    EXPECT_EQ(table.sincePath, "o*.eug");
    EXPECT_EQ(table.marks, Args{"A*"});
    // Files are counted after the expansion, so this single argument fails just as "a.eug b.eug"
    // does.
    EXPECT_THROW(ParseOptions({"c-*.eug"}, expand), UsageError);  // two saves
}

TEST(ParseOptionsTest, DoubleDashEndsTheOptions) {
    EXPECT_EQ(ParseOptions({"--tsv", "--", "--help"}).savePath, "--help");
    // A lone dash is a file argument, not an option without a name.
    EXPECT_EQ(ParseOptions({"-"}).savePath, "-");
}

TEST(ParseOptionsTest, RejectsWhatCannotBeFollowed) {
    const std::vector<Args> cases = {
        {},
        {"a.eug", "b.eug"},
        {"--tsv", "--csv", "s.eug"},
        {"--frobnicate", "s.eug"},
        {"-x", "s.eug"},
        {"s.eug", "--names"},
        {"--decimal", ",,", "s.eug"},
        {"--decimal", "", "s.eug"},
        // A digit, a sign or a blank would make the figures unreadable.
        {"--decimal", "5", "s.eug"},
        {"--decimal", "0", "s.eug"},
        {"--decimal", "-", "s.eug"},
        {"--decimal=+", "s.eug"},
        {"--decimal", " ", "s.eug"},
        {"--decimal", "\t", "s.eug"},
        {"--sort", "12", "s.eug"},
        {"--sort", "-1", "s.eug"},
        {"--sort", "Treas", "s.eug"},
        {"--tsv=yes", "s.eug"},
        // JSON is a format of its own, and holds the figures unrounded, every one.
        {"--json", "--csv", "s.eug"},
        {"--tsv", "--json", "s.eug"},
        {"--json", "--decimal", ",", "s.eug"},
        {"--json", "--history", "--column", "BB", "a.eug"},
        {"--json=1", "s.eug"},
    };
    for (const Args& args : cases) {
        // Brackets keep empty and blank arguments visible in a failure message, e.g.
        // [--decimal][][s.eug].
        std::string line;
        for (const std::string& arg : args) line += "[" + arg + "]";
        EXPECT_THROW(ParseOptions(args), UsageError) << line;
    }
}

TEST(ColumnFromTextTest, NumbersAndHeaderTextsIgnoringCase) {
    // Valid numbers run from 0 to 11, and leading zeros are allowed. Texts must match a whole
    // header, with no blanks trimmed. Major is printed in the table but is no sort column, so it
    // gives no value, written {} here.
    const std::vector<std::pair<std::string, std::optional<int>>> cases = {
        {"0", 0},     {"00", 0},        {"7", 7},      {"11", 11},       {"12", {}},
        {"", {}},     {"1.0", {}},      {"Marked", 0}, {"tag", 1},       {"COUNTRY", 2},
        {"bb", 3},    {"Treasury", 4},  {"income", 5}, {"Inflation", 6}, {"land", 7},
        {"Naval", 8}, {"STABILITY", 9}, {"trade", 10}, {"Infra", 11},    {"Major", {}},
        {"Name", {}}, {" Tag", {}},
    };
    // Comparing optionals keeps column 0 apart from no column at all.
    for (const auto& [text, col] : cases) EXPECT_EQ(ColumnFromText(text), col) << text;
}

}  // namespace
}  // namespace tovix::command

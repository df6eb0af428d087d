#include "tovix-table/tablerun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/tempdir.h"

namespace tovix::table {
namespace {

using Args = std::vector<std::string>;

const std::string kFixtures = std::string(TOVIX_FIXTURES) + "/table/";
const std::string kSmall = kFixtures + "small.eug";
const std::string kHeader =
    "Marked\tTag\tCountry\tBB\tTreasury\tIncome\tInflation\tLand\tNaval\tStability\tTrade\t"
    "Infra\tMajor\n";

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

// The fixture folder plays the program's folder, so its config/text.csv is the default table.
Result RunTool(const Args& args, char localeDecimal = '.') {
    Result result;
    result.status =
        RunCommandLine(args, Environment{kFixtures, localeDecimal}, result.out, result.err);
    return result;
}

// The mark and tag of each record line of a TSV table, e.g. "*CCC".
std::vector<std::string> MarkAndTagPerLine(const std::string& tsv) {
    std::vector<std::string> rows;
    std::istringstream lines(tsv);
    std::string line;
    std::getline(lines, line);  // header
    while (std::getline(lines, line)) {
        const auto tab1 = line.find('\t');
        const auto tab2 = line.find('\t', tab1 + 1);
        rows.push_back(line.substr(0, tab1) + line.substr(tab1 + 1, tab2 - tab1 - 1));
    }
    return rows;
}

TEST(RunTableTest, ReadsTheSaveWithTheTableBesideTheProgramInTheInitialOrder) {
    const Result r = RunTool({"--tsv", kSmall});
    EXPECT_EQ(r.status, kExitOk);
    EXPECT_EQ(r.err, "");
    // The table names AAA, and BBB under a lower-case tag; CCC stands after REB and DDD not at
    // all. CCC's treasury "1.2.3" is unreadable and shows as -1.
    EXPECT_EQ(r.out, kHeader +
                         "\tAAA\tAlph\xE9\t5\t101\t10.3\t1.00 %\t3\t2\t1\t0\t4\tyes\n"
                         "\tBBB\tBeta, the second\t12\t-21\t3.3\t12.50 %\t1\t2\t3\t4\t5\tno\n"
                         "\tCCC\t\t5\t-1\t2.0\t50.00 %\t9\t9\t9\t9\t9\tno\n"
                         "\tDDD\t\t0\t7\t0.1\t0.00 %\t0\t0\t-1\t0\t0\tno\n");
}

TEST(RunTableTest, MarksComeFirstAndSortPressesApplyInTheOrderGiven) {
    struct Case {
        Args options;
        std::vector<std::string> rows;
    };
    const std::vector<Case> cases = {
        {{}, {"AAA", "BBB", "CCC", "DDD"}},
        {{"--mark", "ddd", "--mark", "CCC"}, {"*CCC", "*DDD", "AAA", "BBB"}},
        // BB ascending, ties by tag; pressed again, descending.
        {{"--sort", "BB"}, {"DDD", "AAA", "CCC", "BBB"}},
        {{"--sort", "3", "--sort", "bb"}, {"BBB", "AAA", "CCC", "DDD"}},
        {{"--mark", "DDD", "--sort", "bb", "--sort", "BB"}, {"*DDD", "BBB", "AAA", "CCC"}},
        // Treasury first, then BB still descending behind it.
        {{"--sort", "BB", "--sort", "BB", "--sort", "Treasury"}, {"BBB", "CCC", "DDD", "AAA"}},
        {{"--sort", "Country"}, {"CCC", "DDD", "AAA", "BBB"}},
        // The mark column's header changes nothing.
        {{"--sort", "0"}, {"AAA", "BBB", "CCC", "DDD"}},
    };
    for (const Case& c : cases) {
        Args args = c.options;
        args.push_back("--tsv");
        args.push_back(kSmall);
        const Result r = RunTool(args);
        ASSERT_EQ(r.status, kExitOk) << r.err;
        EXPECT_EQ(MarkAndTagPerLine(r.out), c.rows) << ::testing::PrintToString(c.options);
    }
}

TEST(RunTableTest, ANameTableThatFailsKeepsTheNamesReadBeforeTheError) {
    const Result r = RunTool({"--tsv", "--names", kFixtures + "names_without_reb.csv", kSmall});
    EXPECT_EQ(r.status, kExitOk);
    EXPECT_EQ(r.err, "Range check error.\n");
    EXPECT_NE(r.out.find("\tAAA\tAlpha\t"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\tBBB\t\t"), std::string::npos) << r.out;
}

TEST(RunTableTest, AMissingNameTableLeavesTheNamesEmptyWithoutAMessage) {
    const Result r = RunTool({"--tsv", "--names", kFixtures + "no-such-table.csv", kSmall});
    EXPECT_EQ(r.status, kExitOk);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("\tAAA\t\t5\t"), std::string::npos) << r.out;
}

TEST(RunTableTest, WithoutNamesTheTableBesideTheProgramOrTheNearestAboveTheSaveIsRead) {
    // The program in prog/ and a save two levels below the game's folder.
    tovix::testing::TempDir dir;
    std::ifstream in(kSmall, std::ios::binary);
    const std::string save = dir.Write(
        "game/scenarios/save/small.eug",
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    const Environment env{(dir.path() / "prog").string() + "/", '.'};
    auto aaaName = [&](const Args& options) {
        Args args = options;
        args.push_back("--tsv");
        args.push_back(save);
        Result r;
        r.status = RunCommandLine(args, env, r.out, r.err);
        EXPECT_EQ(r.status, kExitOk) << r.err;
        const auto at = r.out.find("\tAAA\t");
        if (at == std::string::npos) return std::string("(no AAA)");
        const auto start = at + 5;
        return r.out.substr(start, r.out.find('\t', start) - start);
    };

    EXPECT_EQ(aaaName({}), "") << "no table anywhere";
    dir.Write("game/config/text.csv", "MIN;Ming;\r\nAAA;From the game;\r\nREB;Rebels;\r\n");
    EXPECT_EQ(aaaName({}), "From the game");
    dir.Write("prog/config/text.csv", "AAA;Beside the program;\r\nREB;Rebels;\r\n");
    EXPECT_EQ(aaaName({}), "Beside the program");
    const std::string other = dir.Write("other.csv", "AAA;Named;\r\nREB;Rebels;\r\n");
    EXPECT_EQ(aaaName({"--names", other}), "Named");
}

TEST(RunTableTest, ASaveWithoutCountriesGivesTheHeaderAlone) {
    const Result r = RunTool({"--tsv", kFixtures + "no_countries.eug"});
    EXPECT_EQ(r.status, kExitOk);
    EXPECT_EQ(r.out, kHeader);
}

TEST(RunTableTest, FailuresPrintTheirMessageAndNoTable) {
    struct Case {
        std::string save;
        int status;
        std::string err;
    };
    const std::string notASave = "Invalid File Type or File do not Exist!\n";
    const std::vector<Case> cases = {
        {kFixtures + "no-such-save.eug", kExitNotASave, notASave},
        {kFixtures + "config", kExitNotASave, notASave},
        {kFixtures + "config/text.csv", kExitNotASave, notASave},
        {"", kExitNotASave, notASave},
        // The first country is good; the error still leaves nothing to print.
        {kFixtures + "malformed.eug", kExitError, "'' is not a valid integer value.\n"},
    };
    for (const Case& c : cases) {
        const Result r = RunTool({"--tsv", "--", c.save});
        EXPECT_EQ(r.status, c.status) << c.save;
        EXPECT_EQ(r.err, c.err) << c.save;
        EXPECT_EQ(r.out, "") << c.save;
    }
}

TEST(RunTableTest, TheDecimalSymbolIsTheOptionsOrTheFormatsDefault) {
    struct Case {
        Args options;
        char localeDecimal;
        std::string income;  // AAA's income as printed
    };
    const std::vector<Case> cases = {
        {{"--tsv"}, ',', "\t10.3\t"},
        {{"--csv"}, ',', ",10.3,"},
        {{"--tsv", "--decimal", ","}, '.', "\t10,3\t"},
        {{}, ',', " 10,3 "},
        {{"--decimal", "."}, ',', " 10.3 "},
    };
    for (const Case& c : cases) {
        Args args = c.options;
        args.push_back(kSmall);
        const Result r = RunTool(args, c.localeDecimal);
        ASSERT_EQ(r.status, kExitOk) << r.err;
        EXPECT_NE(r.out.find(c.income), std::string::npos)
            << ::testing::PrintToString(c.options) << "\n"
            << r.out;
    }
}

TEST(RunCommandLineTest, ABadCommandLineShowsTheUsageOnStderr) {
    const Result r = RunTool({"--frobnicate", kSmall});
    EXPECT_EQ(r.status, kExitUsage);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "tovix-table: unknown option --frobnicate\n\n" + UsageText());
}

TEST(RunCommandLineTest, HelpPrintsTheUsageAndReadsNothing) {
    const Result r = RunTool({"--help", kFixtures + "no-such-save.eug"});
    EXPECT_EQ(r.status, kExitOk);
    EXPECT_EQ(r.out, UsageText());
    EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace tovix::table

// SPDX-License-Identifier: GPL-3.0-or-later
#include "tovix-table/tablerun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/tempdir.h"
#include "support/savebuilder.h"
#include "version.h"

#ifndef _WIN32
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#endif

namespace tovix::command {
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

// A country block in the game's layout, ended by CR LF (the shared builder's figures).
std::string Block(const std::string& tag) {
    return tovix::testing::CountryBlock({.tag = tag});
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

// A tag that no country carries (a typo) marks nothing: each such tag is named once.
TEST(RunTableTest, ATagThatNoCountryCarriesIsNamed) {
    const auto warning = [](const std::string& tag) {
        return "tovix-table: --mark " + tag + ": no country of the save has this tag\n";
    };
    const std::vector<std::pair<Args, std::string>> cases = {
        {{"--mark", "aaa", "--mark", "DDD"}, ""},
        {{"--mark", "ZZZ"}, warning("ZZZ")},
        {{"--mark", "MNI", "--mark", "ccc", "--mark", "mni", "--mark", "AA"},
         warning("MNI") + warning("AA")},
    };
    for (const auto& [options, err] : cases) {
        Args args = options;
        args.insert(args.end(), {"--tsv", kSmall});
        const Result r = RunTool(args);
        EXPECT_EQ(r.status, kExitOk);
        EXPECT_EQ(r.err, err);
        EXPECT_EQ(r.out.substr(0, kHeader.size()), kHeader);
    }
}

TEST(RunTableTest, ANameTableThatFailsKeepsTheNamesReadBeforeTheError) {
    const Result r = RunTool({"--tsv", "--names", kFixtures + "names_without_reb.csv", kSmall});
    EXPECT_EQ(r.status, kExitOk);
    EXPECT_EQ(r.err, kFixtures + "names_without_reb.csv: Range check error.\n");
    EXPECT_NE(r.out.find("\tAAA\tAlpha\t"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\tBBB\t\t"), std::string::npos) << r.out;
}

#ifndef _WIN32
// The save starts to arrive while the name table is read; a save that cannot be opened (here a
// FIFO, which is never read) still reports after the name table's error, in the order of the
// work, and exits with the status of a file that is there but cannot be read.
TEST(RunTableTest, ASaveThatCannotBeOpenedReportsAfterTheNameTable) {
    tovix::testing::TempDir dir;
    const std::string fifo = (dir.Path() / "save.eug").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const Result r = RunTool({"--tsv", "--names", kFixtures + "names_without_reb.csv", fifo});
    EXPECT_EQ(r.status, kExitCannotRead);
    EXPECT_EQ(r.err, kFixtures + "names_without_reb.csv: Range check error.\nCannot open file " +
                         fifo + ".\n");
    EXPECT_EQ(r.out, "");
}

// A save without read permission exits 66; a name table without it costs only the names (exit
// status 0). Root may read every file (and CI runs as root), so the runs are then made in a child
// process that has given up root for the unprivileged user nobody.
TEST(RunTableTest, FilesWithoutReadPermission) {
    tovix::testing::TempDir dir;
    const std::string text = tovix::testing::SaveWith({{.tag = "SWE"}});
    const std::string locked = dir.Write("locked.eug", text);
    const std::string save = dir.Write("save.eug", text);
    const std::string names = dir.Write("names.csv", "MIN;Ming;\r\nSWE;Sweden;\r\nREB;x;\r\n");
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    ASSERT_EQ(::chmod(names.c_str(), 0), 0);
    // What differs from the expected, empty when nothing does.
    const auto differences = [&] {
        std::string found;
        const Result r = RunTool({"--tsv", "--names", kFixtures + "config/text.csv", locked});
        if (r.status != kExitCannotRead || r.err != "Cannot open file " + locked + ".\n" ||
            !r.out.empty()) {
            found += "locked save: " + std::to_string(r.status) + " [" + r.err + "]\n";
        }
        const Result n = RunTool({"--tsv", "--names", names, save});
        if (n.status != kExitOk || n.err != names + ": Cannot open file " + names + ".\n" ||
            n.out.find("\tSWE\t\t3\t") == std::string::npos) {
            found += "locked names: " + std::to_string(n.status) + " [" + n.err + "]\n" + n.out;
        }
        return found;
    };
    if (::geteuid() != 0) {
        EXPECT_EQ(differences(), "");
        return;
    }
    constexpr uid_t kNobody = 65534;
    EXPECT_EXIT(
        {
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
                std::cerr << "cannot become nobody\n";
                ::_exit(2);
            }
            const std::string found = differences();
            std::cerr << found;
            ::_exit(found.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
#endif

// A name table asked for that cannot serve is named with what is wrong; the table is printed,
// its names empty. An empty FILE asks for none.
TEST(RunTableTest, ANameTableGivenThatCannotServeIsNamed) {
    const std::string missing = kFixtures + "no-such-table.csv";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {missing, missing + ": no such file\n"},
        {kFixtures + "config", kFixtures + "config: a directory, not a name table\n"},
        {kSmall, kSmall + ": Range check error.\n"},
        {"", ""},
    };
    for (const auto& [names, err] : cases) {
        const Result r = RunTool({"--tsv", "--names", names, kSmall});
        EXPECT_EQ(r.status, kExitOk) << names;
        EXPECT_EQ(r.err, err);
        EXPECT_NE(r.out.find("\tAAA\t\t5\t"), std::string::npos) << r.out;
    }
}

TEST(RunTableTest, WithoutNamesTheTableBesideTheProgramOrTheNearestAboveTheSaveIsRead) {
    // The program in prog/ and a save two levels below the game's folder.
    tovix::testing::TempDir dir;
    std::ifstream in(kSmall, std::ios::binary);
    const std::string save = dir.Write(
        "game/scenarios/save/small.eug",
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    const Environment env{(dir.Path() / "prog").string() + "/", '.'};
    auto aaaName = [&](const Args& options) {
        Args args = options;
        args.push_back("--tsv");
        args.push_back(save);
        Result r;
        r.status = RunCommandLine(args, env, r.out, r.err);
        EXPECT_EQ(r.status, kExitOk) << r.err;
        EXPECT_EQ(r.err, "") << "the search says nothing, also when it finds no table";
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

// Tags and names beyond ASCII: the save holds ÄLA, the table äla.
class CodePageTest : public ::testing::Test {
protected:
    CodePageTest() {
        dir.Write("config/text.csv",
                  "MIN;Ming;\r\n\xE4la;B\xF6"
                  "burg;\r\nREB;Rebels;\r\n");
        save = dir.Write("accents.eug", "header = {\r\n}\r\n" + Block("SWE") + Block("\xC4LA"));
    }
    Result Run(Args args, TerminalText terminal = TerminalText::SaveBytes) {
        Environment env;
        env.terminal = terminal;
        return Run(std::move(args), env);
    }
    Result Run(Args args, Environment env) {
        args.push_back(save);
        env.appDir = dir.Path().string() + "/";
        Result result;
        result.status = RunCommandLine(args, env, result.out, result.err);
        return result;
    }

    tovix::testing::TempDir dir;
    std::string save;
};

TEST_F(CodePageTest, NamesAndMarksFoldLettersOfTheSavesCodePage) {
    const Result r = Run({"--tsv", "--mark", "\xE4La"});
    ASSERT_EQ(r.status, kExitOk) << r.err;
    EXPECT_EQ(MarkAndTagPerLine(r.out), (std::vector<std::string>{"*\xC4LA", "SWE"}));
    EXPECT_NE(r.out.find("\t\xC4LA\tB\xF6"
                         "burg\t"),
              std::string::npos)
        << r.out;
}

TEST_F(CodePageTest, AMarkTypedInAUtf8TerminalFindsItsTag) {
    struct Case {
        TerminalText terminal;
        std::string mark;
        std::string first;
    } const cases[] = {
        {TerminalText::Utf8, "\xC3\xA4la", "*\xC4LA"},   // äla typed in UTF-8
        {TerminalText::Utf8, "\xE4la", "*\xC4LA"},       // the save's own bytes
        {TerminalText::SaveBytes, "\xC3\xA4la", "SWE"},  // in an 8-bit terminal: other letters
        {TerminalText::Console, "\xC3\xA4la", "*\xC3\x84LA"},  // which is given UTF-8
    };
    for (const Case& c : cases) {
        const Result r = Run({"--tsv", "--mark", c.mark}, c.terminal);
        ASSERT_EQ(r.status, kExitOk) << r.err;
        EXPECT_EQ(MarkAndTagPerLine(r.out)[0], c.first) << c.mark;
    }
    // A command line that comes as UTF-8 whatever the terminal (Windows' wide one).
    Environment wide;
    wide.utf8Arguments = true;
    const Result r = Run({"--tsv", "--mark", "\xC3\xA4la"}, wide);
    EXPECT_EQ(MarkAndTagPerLine(r.out)[0], "*\xC4LA");
}

TEST_F(CodePageTest, SeparatedFormatsKeepTheSavesBytesUnlessAskedForUtf8) {
    struct Case {
        Args options;
        std::string row;
    } const cases[] = {
        {{"--tsv"},
         "\t\xC4LA\tB\xF6"
         "burg\t"},
        {{"--csv"},
         ",\xC4LA,B\xF6"
         "burg,"},
        {{"--tsv", "--utf8"},
         "\t\xC3\x84LA\tB\xC3\xB6"
         "burg\t"},
        {{"--csv", "--utf8", "--decimal", "\xB7"},
         ",\xC3\x84LA,B\xC3\xB6"
         "burg,3,121,15\xC2\xB7"
         "3,"},
    };
    for (const Case& c : cases) {
        const Result r = Run(c.options, TerminalText::Utf8);
        ASSERT_EQ(r.status, kExitOk) << r.err;
        EXPECT_NE(r.out.find(c.row), std::string::npos) << r.out;
    }
}

TEST_F(CodePageTest, TheAlignedTableIsInTheTerminalsCharacterSet) {
    const std::string utf8Row =
        "   \xC3\x84LA  B\xC3\xB6"
        "burg    3 ";
    const std::string bytesRow =
        "   \xC4LA  B\xF6"
        "burg    3 ";
    struct Case {
        TerminalText terminal;
        Args options;
        std::string row;
    } const cases[] = {
        {TerminalText::Utf8, {}, utf8Row},
        {TerminalText::SaveBytes, {}, bytesRow},
        {TerminalText::SaveBytes, {"--utf8"}, utf8Row},
    };
    for (const Case& c : cases) {
        const Result r = Run(c.options, c.terminal);
        ASSERT_EQ(r.status, kExitOk) << r.err;
        EXPECT_NE(r.out.find(c.row), std::string::npos) << r.out;
    }
}

// A console that takes characters is given UTF-8 in every format, which it shows as characters.
TEST_F(CodePageTest, AConsoleIsGivenUtf8InEveryFormat) {
    for (const Args& format : {Args{}, Args{"--tsv"}, Args{"--csv"}, Args{"--history"}}) {
        Args utf8 = format;
        utf8.push_back("--utf8");
        const Result console = Run(format, TerminalText::Console);
        ASSERT_EQ(console.status, kExitOk) << console.err;
        EXPECT_EQ(console.out, Run(utf8, TerminalText::Utf8).out);
        EXPECT_NE(console.out.find("B\xC3\xB6"
                                   "burg"),
                  std::string::npos)
            << console.out;
    }
}

// The texts for people (the aligned table, the help) end their lines as the system's texts do;
// TSV and CSV keep their own line ends.
TEST_F(CodePageTest, TheSystemsLineEndIsForTheTextsForPeopleOnly) {
    const auto crLf = [](const std::string& text) {
        std::string lines;
        for (char c : text) lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
        return lines;
    };
    Environment windows;
    windows.textLineEnd = "\r\n";
    struct Case {
        Args options;
        bool forPeople;
    } const cases[] = {
        {{}, true},
        {{"--utf8"}, true},
        {{"--history"}, true},
        {{"--help"}, true},
        {{"--tsv"}, false},
        {{"--csv"}, false},
        {{"--since", save}, true},
        {{"--history", "--csv"}, false},
    };
    for (const Case& c : cases) {
        const Result unix = Run(c.options, Environment{});
        const Result r = Run(c.options, windows);
        ASSERT_EQ(r.status, kExitOk) << r.err;
        ASSERT_NE(unix.out.find('\n'), std::string::npos);
        EXPECT_EQ(r.out, c.forPeople ? crLf(unix.out) : unix.out)
            << ::testing::PrintToString(c.options);
    }
}

// The table stays as the keyword rules make it; stderr tells that countries are missing.
TEST(RunTableTest, SkippedCountryBlocksAreReportedAndTheTableStillPrinted) {
    tovix::testing::TempDir dir;
    std::string navalFirst = Block("SWE");
    const std::string naval = " naval = { level = 4 }\r\n";
    navalFirst.erase(navalFirst.find(naval), naval.size());
    navalFirst.insert(navalFirst.find(" land"), naval);
    std::string noTechnology = Block("DAN");
    noTechnology.erase(noTechnology.find(" technology"));
    const std::string save =
        dir.Write("odd.eug", "header = {\r\n}\r\n" + navalFirst + Block("NOR") + noTechnology +
                                 Block("FIN") + Block("ICE") + Block("GOT"));
    const Result r = RunTool({"--tsv", save});
    EXPECT_EQ(r.status, kExitOk);
    // DAN's block lost its end with its technology: the save ends inside it.
    EXPECT_EQ(r.err, "2 country blocks skipped: the save is not in the expected order\n" + save +
                         ": the save ends inside a block: it was cut short, and the table may "
                         "lack countries\n");
    EXPECT_EQ(MarkAndTagPerLine(r.out), (std::vector<std::string>{"DAN", "GOT", "ICE", "SWE"}))
        << "NOR and FIN are passed over";
}

// A save that ends inside a block, or whose text a NUL ends before other bytes, is printed with a
// warning that names it, once it has been left alone; while it is recent (a game still writing
// it, or one that emptied it) it is "Cannot open file" after the retries, as is a file that is no
// save yet. A file of a header and NULs alone is no save for a history.
TEST(RunTableTest, ASaveCutShortOrEndedByANulIsNamedInAWarning) {
    tovix::testing::TempDir dir;
    const std::string whole = "header = {\r\n}\r\n" + Block("SWE") + Block("DAN");
    ASSERT_EQ(whole.substr(whole.size() - 3), "}\r\n");
    const std::string cut = whole.substr(0, whole.size() - 3);  // DAN's block left open
    const std::string nul = whole.substr(0, 15) + std::string(3, '\0') + "x" + whole.substr(15);
    const std::string cutPath = dir.Write("cut.eug", cut);
    const std::string nulPath =
        dir.Write("withnul.eug", nul);  // not "nul.eug": NUL names a device on Windows
    const std::string emptyPath =
        dir.Write("nuls.eug", "header = {\r\n}\r\n" + std::string(4096, '\0'));
    struct Case {
        std::string path;
        int status;
        std::string err;
        std::size_t rows;
    } const cases[] = {
        {cutPath, kExitOk,
         cutPath + ": the save ends inside a block: it was cut short, and the table may lack "
                   "countries\n",
         2},
        {nulPath, kExitOk,
         nulPath + ": a NUL byte at offset 15 ends the save's text: the bytes after it are left "
                   "out\n",
         0},
        {emptyPath, kExitOk, "", 0},
    };
    for (const Case& c : cases) {
        const Result r = RunTool({"--tsv", c.path});
        EXPECT_EQ(r.status, c.status) << c.path;
        EXPECT_EQ(r.err, c.err) << c.path;
        EXPECT_EQ(MarkAndTagPerLine(r.out).size(), c.rows) << c.path;
    }
    const Result history =
        RunTool({"--history", "--tsv", emptyPath, dir.Write("whole.eug", whole)});
    EXPECT_EQ(history.status, kExitNotASave);
    EXPECT_NE(
        history.err.find(emptyPath + ": only a save's header, then NUL bytes: no save to take "
                                     "into the history"),
        std::string::npos)
        << history.err;

    // Just written: still being written.
    for (const std::string& text : {cut, std::string("head")}) {
        const std::string fresh = dir.Write("fresh.eug", text);
        testing::SetLastWrite(fresh, std::chrono::system_clock::now());
        const Result r = RunTool({"--tsv", fresh});
        EXPECT_EQ(r.status, kExitCannotRead) << text;
        EXPECT_EQ(r.err, "Cannot open file " + fresh + ".\n") << text;
    }
}

// Two saves of one game: FRA richer and with more badboy, ENG poorer, CAS unchanged, POR new,
// and TUR and MOS gone (listed in the order the earlier table shows them: MOS before TUR).
class SinceTest : public ::testing::Test {
protected:
    std::string Save(const std::string& name, const std::vector<tovix::testing::CountryLines>& c) {
        return dir.Write(name, tovix::testing::SaveWith(c));
    }
    void SetUp() override {
        old = Save("old.eug", {{.tag = "TUR"},
                               {.tag = "FRA", .badboy = "3", .treasury = "1826"},
                               {.tag = "ENG", .income = "15.25", .inflation = "0.025"},
                               {.tag = "CAS"},
                               {.tag = "MOS"}});
        now = Save("now.eug", {{.tag = "FRA", .badboy = "5", .treasury = "1926.4"},
                               {.tag = "ENG", .income = "14.75", .inflation = "0.0375"},
                               {.tag = "CAS"},
                               {.tag = "POR"}});
    }
    tovix::testing::TempDir dir;
    std::string old, now;
};

TEST_F(SinceTest, ChangesFollowTheTableAndGoneCountriesEndIt) {
    const Result r = RunTool({"--tsv", "--names", "", "--since", old, now});
    ASSERT_EQ(r.status, kExitOk) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string changes =
        "\tStatus\tBB change\tTreasury change\tIncome change\tInflation change\tLand change\t"
        "Naval change\tStability change\tTrade change\tInfra change\n";
    // The thirteen columns stay as without --since; a tag sorts the table as always.
    EXPECT_EQ(r.out,
              kHeader.substr(0, kHeader.size() - 1) + changes +
                  "\tCAS\t\t3\t121\t15.3\t2.50 %\t5\t4\t-1\t2\t3\tyes\t\t\t\t\t\t\t\t\t\t\n"
                  "\tENG\t\t3\t121\t14.8\t3.75 %\t5\t4\t-1\t2\t3\tyes\t\t\t\t-0.5\t+1.25 %\t\t\t\t"
                  "\t\n"
                  "\tFRA\t\t5\t1926\t15.3\t2.50 %\t5\t4\t-1\t2\t3\tyes\t\t+2\t+100\t\t\t\t\t\t\t\n"
                  "\tPOR\t\t3\t121\t15.3\t2.50 %\t5\t4\t-1\t2\t3\tyes\tnew\t\t\t\t\t\t\t\t\t\n"
                  "\tMOS\t\t\t\t\t\t\t\t\t\t\t\tgone\t\t\t\t\t\t\t\t\t\n"
                  "\tTUR\t\t\t\t\t\t\t\t\t\t\t\tgone\t\t\t\t\t\t\t\t\t\n");
    const Result plain = RunTool({"--tsv", "--names", "", now});
    std::string firstColumns;
    std::istringstream lines(r.out);
    for (std::string line;
         std::getline(lines, line) && line.find("\tgone\t") == std::string::npos;) {
        std::size_t end = 0;
        for (int tab = 0; tab < 13; ++tab) end = line.find('\t', end) + 1;
        firstColumns += line.substr(0, end - 1) + "\n";
    }
    EXPECT_EQ(firstColumns, plain.out) << "the first thirteen columns are the plain table";
}

TEST_F(SinceTest, EveryFormatCarriesTheChangesAndMarksAndSortsApplyToBoth) {
    const Result csv =
        RunTool({"--csv", "--names", "", "--mark", "fra", "--decimal", ",", "--since", old, now});
    ASSERT_EQ(csv.status, kExitOk) << csv.err;
    EXPECT_NE(csv.out.find("*,FRA,,5,1926,\"15,3\",\"2,50 %\",5,4,-1,2,3,yes,,+2,+100,,,,,,,\r\n"),
              std::string::npos)
        << csv.out;
    EXPECT_NE(csv.out.find(",ENG,,3,121,\"14,8\",\"3,75 %\",5,4,-1,2,3,yes,,,,\"-0,5\","
                           "\"+1,25 %\",,,,,\r\n"),
              std::string::npos)
        << csv.out;
    EXPECT_TRUE(csv.out.starts_with("Marked,Tag,") &&
                csv.out.find(",Major,Status,BB change,") != std::string::npos);

    const Result aligned = RunTool({"--names", "", "--since", old, now});
    ASSERT_EQ(aligned.status, kExitOk) << aligned.err;
    std::istringstream lines(aligned.out);
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);) rows.push_back(line);
    ASSERT_EQ(rows.size(), 2u + 6u) << aligned.out;
    EXPECT_EQ(rows[0].substr(rows[0].find("Major")),
              "Major  Status  BB change  Treasury change  Income change  Inflation change  "
              "Land change  Naval change  Stability change  Trade change  Infra change");
    // Figures and changes right-aligned under their headers; the status left-aligned.
    EXPECT_EQ(rows[4].substr(rows[4].find("yes")), "yes                   +2             +100");
    EXPECT_EQ(rows[5].substr(rows[5].find("yes")), "yes    new");
    EXPECT_EQ(rows[6], "   MOS" + std::string(rows[0].find("Status") - 6, ' ') + "gone");
}

TEST_F(SinceTest, TwoCountriesOfOneTagAreMatchedByTheirPlacesInTheSaves) {
    // The first one lost 60, the second gained 10: sorted by treasury, they change places.
    const std::string before = Save(
        "twins-old.eug", {{.tag = "XXX", .treasury = "100"}, {.tag = "XXX", .treasury = "50"}});
    const std::string after =
        Save("twins-now.eug", {{.tag = "XXX", .treasury = "40"}, {.tag = "XXX", .treasury = "60"}});
    const Result r =
        RunTool({"--tsv", "--names", "", "--sort", "Treasury", "--since", before, after});
    ASSERT_EQ(r.status, kExitOk) << r.err;
    std::vector<std::string> treasuryAndChange;
    std::istringstream lines(r.out);
    std::string line;
    std::getline(lines, line);  // the header
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
        ASSERT_GE(fields.size(), 16u) << line;
        treasuryAndChange.push_back(fields[4] + " " + fields[15]);
    }
    EXPECT_EQ(treasuryAndChange, (std::vector<std::string>{"40 -60", "60 +10"})) << r.out;
}

// Saves given the wrong way round are named with their dates; the table is printed as asked.
TEST_F(SinceTest, AnEarlierSaveOfALaterDateIsNamed) {
    const auto dated = [&](const std::string& name, const std::string& date) {
        std::string text = tovix::testing::SaveWith({{.tag = "FRA"}, {.tag = "TUR"}});
        if (!date.empty()) text.insert(12, "\tdate = { " + date + " }\r\n");
        return dir.Write(name, text);
    };
    const std::string early = dated("early.eug", "year = 1650 month = march day = 2");
    const std::string late = dated("late.eug", "year = 1650 month = march day = 3");
    const std::string undated = dated("undated.eug", "");
    const std::vector<std::pair<Args, std::string>> cases = {
        {{early, late}, ""},
        {{late, early},
         "tovix-table: " + late + " (1650-03-03) is later than " + early +
             " (1650-03-02); the changes run backwards in time\n"},
        {{early, early}, ""},
        {{late, undated}, ""},
        {{undated, early}, ""},
        // With a tag that neither carries, both are said.
        {{late, early, "--mark", "XXX"},
         "tovix-table: " + late + " (1650-03-03) is later than " + early +
             " (1650-03-02); the changes run backwards in time\n"
             "tovix-table: --mark XXX: no country of the save has this tag\n"},
    };
    for (const auto& [saves, err] : cases) {
        Args args = {"--tsv", "--names", "", "--since", saves[0], saves[1]};
        args.insert(args.end(), saves.begin() + 2, saves.end());
        const Result r = RunTool(args);
        EXPECT_EQ(r.status, kExitOk) << saves[0] << " " << saves[1];
        EXPECT_EQ(r.err, err);
        EXPECT_NE(r.out.find("\tFRA\t"), std::string::npos) << r.out;
    }
    // A tag that only the earlier save carries marks a country that is gone: no warning.
    const Result r = RunTool({"--tsv", "--mark", "MOS", "--since", old, now});
    EXPECT_EQ(r.err, "");
}

TEST_F(SinceTest, AnEarlierSaveThatCannotBeReadFailsNamingIt) {
    struct Case {
        std::string since;
        int status;
        std::string err;
    };
    const std::string missing = dir.Path().string() + "/missing.eug";
    const std::string malformed = kFixtures + "malformed.eug";
    const std::vector<Case> cases = {
        {missing, kExitNotASave, missing + ": Invalid File Type or File do not Exist!\n"},
        {kFixtures + "config/text.csv", kExitNotASave,
         kFixtures + "config/text.csv: Invalid File Type or File do not Exist!\n"},
        {malformed, kExitError, malformed + ": '' is not a valid integer value.\n"},
    };
    for (const Case& c : cases) {
        const Result r = RunTool({"--tsv", "--since", c.since, now});
        EXPECT_EQ(r.status, c.status) << c.since;
        EXPECT_EQ(r.err, c.err) << c.since;
        EXPECT_EQ(r.out, "") << c.since;
    }
    // An error in SAVE names SAVE as well, once two saves are in play.
    const Result r = RunTool({"--tsv", "--since", now, missing});
    EXPECT_EQ(r.status, kExitNotASave);
    EXPECT_EQ(r.err, missing + ": Invalid File Type or File do not Exist!\n");
    EXPECT_EQ(RunTool({"--since", old, "--since", old, now}).status, kExitUsage);
}

// A message holds a path as the core keeps it (UTF-8 on Windows) beside the program's own text:
// only the path (or a tag as typed on the command line) is converted for the terminal, and a
// message without one is left as it is.
TEST_F(SinceTest, OnlyThePathsInAMessageAreConvertedForTheTerminal) {
    Environment env{kFixtures, '.'};
    env.pathToTerminal = [](std::string_view path) { return "<" + std::string(path) + ">"; };
    const std::string bad = kFixtures + "malformed.eug";
    const std::string missing = dir.Path().string() + "/missing.eug";
    struct Case {
        Args args;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"--tsv", "--since", missing, now},
         "<" + missing + ">: Invalid File Type or File do not Exist!\n"},
        {{"--tsv", "--since", bad, now}, "<" + bad + ">: '' is not a valid integer value.\n"},
        {{"--tsv", "--mark", "ZZZ", now},
         "tovix-table: --mark <ZZZ>: no country of the save has this tag\n"},
    };
    for (const Case& c : cases) {
        std::string out, err;
        RunCommandLine(c.args, env, out, err);
        EXPECT_EQ(err, c.err);
    }
#ifndef _WIN32
    const std::string fifo = (dir.Path() / "save.eug").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string out, err;
    EXPECT_EQ(RunCommandLine({"--tsv", "--names", "", fifo}, env, out, err), kExitCannotRead);
    EXPECT_EQ(err, "Cannot open file <" + fifo + ">.\n");
#endif
}

TEST(RunCommandLineTest, ABadCommandLineSaysWhatIsWrongAndWhereTheHelpIs) {
    const std::string tryHelp = "Try 'tovix-table --help' for more information.\n";
    const std::vector<std::pair<Args, std::string>> cases = {
        {{"--frobnicate", kSmall}, "tovix-table: unknown option --frobnicate\n"},
        {{"--tsv"}, "tovix-table: no save file given\n"},
    };
    for (const auto& [args, error] : cases) {
        const Result r = RunTool(args);
        EXPECT_EQ(r.status, kExitUsage) << args.front();
        EXPECT_EQ(r.out, "") << args.front();
        EXPECT_EQ(r.err, error + tryHelp);
    }
}

TEST(RunCommandLineTest, HelpAndVersionPrintAndReadNothing) {
    const std::string missing = kFixtures + "no-such-save.eug";
    const std::vector<std::pair<Args, std::string>> cases = {
        {{"--help", missing}, UsageText()},
        {{missing, "-h"}, UsageText()},
        {{"--version", missing}, std::string("tovix-table (Tovix) ") + tovix::kVersion + "\n"},
        {{"--version", "--help"}, UsageText()},
        {{"--mark", "--version", "--", "--help"}, ""},  // a tag and a save: no such file
    };
    for (const auto& [args, out] : cases) {
        const Result r = RunTool(args);
        EXPECT_EQ(r.out, out) << args.front();
        if (out.empty()) continue;
        EXPECT_EQ(r.status, kExitOk);
        EXPECT_EQ(r.err, "");
    }
    // Windows' programs take "/?" for help; elsewhere it is a path like any other.
    const Result slash = RunTool({"/?"});
#ifdef _WIN32
    EXPECT_EQ(slash.out, UsageText());
#else
    EXPECT_EQ(slash.status, kExitNotASave);
#endif
}

}  // namespace
}  // namespace tovix::command

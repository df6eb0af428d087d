// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "save/fileage.h"
#include "support/savebuilder.h"
#include "support/tempdir.h"
#include "tovix-table/options.h"
#include "tovix-table/platform.h"
#include "tovix-table/tablerun.h"

namespace tovix::command {
namespace {

using Args = std::vector<std::string>;

// A save of `countries` whose header dates it `date` ("" for none).
std::string Save(const std::string& date, const std::vector<testing::CountryLines>& countries) {
    std::string text = testing::SaveWith(countries);
    // The offset is a fixed byte count, so the date lands where the header can hold it only while
    // SaveWith starts every save with the same 12 bytes. Change that opening text and this number
    // must change with it; a text shorter than 12 bytes makes insert throw.
    if (!date.empty()) text.insert(12, "\tdate = { " + date + " }\r\n");
    return text;
}

// GoogleTest builds a new fixture for each test, so every test has its own folder and a name table
// it can overwrite without touching the others.
class HistoryRunTest : public ::testing::Test {
protected:
    HistoryRunTest() {
        // The byte \xE9 makes the output's character set visible: it stays one byte in the save's
        // own encoding and becomes \xC3\xA9 in UTF-8. The comma in "Beta, b" is there to force
        // quoting in CSV.
        dir.Write(
            "config/text.csv",
            "#CODE;English;x\r\nMIN;Ming;x\r\nAAA;Alph\xE9;x\r\nBBB;Beta, b;x\r\nREB;Rebels;x\r\n");
    }

    // Writes a save last written `hoursAgo` hours ago.
    std::string Write(const std::string& name, const std::string& text, int hoursAgo) {
        const std::string path = dir.Write(name, text);
        // Saves written one after another could otherwise get equal or nearly equal times. Whole
        // hours between them give a definite file-time order, in which a larger hoursAgo means an
        // older save.
        std::filesystem::last_write_time(
            path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(hoursAgo));
        return path;
    }

    struct Result {
        int status = -1;
        std::string out;
        std::string err;
    };
    // The folder goes in with a trailing slash, and ',' is the decimal sign of the environment.
    // That sign shows in aligned text ("15,3"), while --tsv keeps the point ("15.3"), so expected
    // texts differ by form. Usage and read errors come back in err and status rather than ending
    // the test.
    Result Run(const Args& args, TerminalText terminal = TerminalText::SaveBytes) {
        Result result;
        const Environment env{dir.Path().string() + "/", ',', terminal};
        result.status = RunCommandLine(args, env, result.out, result.err);
        return result;
    }

    testing::TempDir dir;
};

TEST_F(HistoryRunTest, ALinePerSaveAndCountryInTheOrderOfTheGamesDays) {
    // This save comes first on the command line and also has the older file time, 9 hours against
    // 1, so only the game's date can put it second. Its date also covers a month given by name and
    // a day of 0, which is shown as the first: "july" and 0 give 1650-07-01.
    const std::string later =
        Write("later.eug",
              Save("year = 1650 month = july day = 0", {{.tag = "AAA", .treasury = "80"}}), 9);
    const std::string first = Write(
        "first.eug",
        Save("year = 1648 month = 3 day = 2", {{.tag = "AAA"}, {.tag = "BBB", .income = "-1.5"}}),
        1);
    const Result r = Run({"--history", "--tsv", later, first});
    ASSERT_EQ(r.status, kExitOk) << r.err;
    EXPECT_EQ(r.err, "");
    // Figures that a test leaves out take the defaults of SaveWith, such as 3 for BB and 121 for
    // the treasury. Changing those defaults changes the expected texts throughout these tests.
    EXPECT_EQ(r.out,
              "Save\tDate\tDate from\tTag\tCountry\tBB\tTreasury\tIncome\tInflation\tLand\tNaval\t"
              "Stability\tTrade\tInfra\n"
              "first.eug\t1648-03-02\tgame\tAAA\tAlph\xE9\t3\t121\t15.3\t2.50 %\t5\t4\t-1\t2\t3\n"
              "first.eug\t1648-03-02\tgame\tBBB\tBeta, b\t3\t121\t-1.5\t2.50 %\t5\t4\t-1\t2\t3\n"
              "later.eug\t1650-07-01\tgame\tAAA\tAlph\xE9\t3\t80\t15.3\t2.50 %\t5\t4\t-1\t2\t3\n");

    // CSV quotes what needs it; --utf8 and --decimal apply as to the table.
    const Result csv = Run({"--history", "--csv", "--utf8", "--decimal", ";", first});
    // Cutting after the first line end drops the header row. The decimal sign ";" replaces the
    // environment's comma and needs no quotes, as it is not the separator here.
    EXPECT_EQ(csv.out.substr(csv.out.find("\r\n") + 2),
              "first.eug,1648-03-02,game,AAA,Alph\xC3\xA9,3,121,15;3,2;50 %,5,4,-1,2,3\r\n"
              "first.eug,1648-03-02,game,BBB,\"Beta, b\",3,121,-1;5,2;50 %,5,4,-1,2,3\r\n");
}

TEST_F(HistoryRunTest, ASaveWithoutAGameDateOrdersAllByFileTimeAndSaysSo) {
    // By file time this save is the newer one, 1 hour old against 2, so it moves from first
    // argument to last column. It still shows its game date: the missing date of the other save
    // changes the order, not this label.
    const std::string dated =
        Write("dated.eug", Save("year = 1700 month = 1 day = 1", {{.tag = "AAA"}}), 1);
    const std::string undated = Write("undated.eug", Save("", {{.tag = "AAA"}}), 2);
    const Result r = Run({"--history", "--column", "bb", "--tsv", dated, undated});
    ASSERT_EQ(r.status, kExitOk);
    // The time is read back from the file rather than computed, since a file system may store it
    // more coarsely than it was set. The file clock's epoch depends on the platform, so it is
    // converted to system time before being counted in nanoseconds, the unit LocalTimeText takes
    // here.
    const auto time = std::filesystem::last_write_time(undated);
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::file_clock::to_sys(time).time_since_epoch());
    EXPECT_EQ(r.out, "Tag\tCountry\tundated.eug " + save::LocalTimeText(ns.count()) +
                         " (file)\tdated.eug 1700-01-01\nAAA\tAlph\xE9\t3\t3\n");
    EXPECT_EQ(r.err, "tovix-table: the saves are in the order of their file times: " + undated +
                         " has no game date\n");
}

// Saves and a name table whose times a DOS date cannot hold are there all the same: each save
// prints its table, and the history orders them by those times and shows each as it is.
TEST_F(HistoryRunTest, SavesAndNamesOfAnyTimeAreReadAndShowTheirTimes) {
    using std::chrono::seconds;
    // from_sys turns seconds since 1970 into the file clock's own count, whose epoch differs
    // between standard libraries.
    const auto setTime = [](const std::string& path, std::int64_t since1970) {
        std::filesystem::last_write_time(
            path,
            std::chrono::file_clock::from_sys(std::chrono::sys_time<seconds>(seconds(since1970))));
    };
    setTime((dir.Path() / "config" / "text.csv").string(), 0);
    // 2200, 1970, 2108 and 1979, given in that order.
    const std::int64_t times[] = {7258118400, 0, 4354862400, 315489600};
    Args args = {"--history", "--column", "bb", "--tsv"};
    for (std::size_t i = 0; i < std::size(times); ++i) {
        // The save's index is its BB figure, so the number in each column of the final table tells
        // which save the column came from.
        const std::string path = Write("s" + std::to_string(i) + ".eug",
                                       Save("", {{.tag = "AAA", .badboy = std::to_string(i)}}), 0);
        // This has to follow Write, which sets a time of its own.
        setTime(path, times[i]);
        const Result one = Run({"--tsv", path});
        EXPECT_EQ(one.status, kExitOk) << one.err;
        EXPECT_NE(one.out.find("AAA\tAlph\xE9\t"), std::string::npos) << one.out;
        args.push_back(path);
    }
    const Result r = Run(args);
    ASSERT_EQ(r.status, kExitOk) << r.err;
    const auto shown = [&](std::size_t i) {
        // The product is computed in 64 bits because times holds std::int64_t. The largest,
        // 7258118400 seconds, gives about 7.26e18 nanoseconds, still below the limit of about
        // 9.22e18; a date much past 2262 would overflow.
        return "\ts" + std::to_string(i) + ".eug " + save::LocalTimeText(times[i] * 1'000'000'000) +
               " (file)";
    };
    // From oldest to newest the indexes are 1 (1970), 3 (1979), 2 (2108) and 0 (2200), and the
    // figures below follow the same sequence.
    EXPECT_EQ(r.out, "Tag\tCountry" + shown(1) + shown(3) + shown(2) + shown(0) +
                         "\nAAA\tAlph\xE9\t1\t3\t2\t0\n");
}

// A tag that a save lists twice is two countries: the n-th of a tag in one save continues the
// line of the n-th in another.
TEST_F(HistoryRunTest, OneFigureAsAWideTableWithAColumnPerSave) {
    // Both saves have the same file name, so the column heads include the folder to tell them
    // apart. CCC is not in the name table, which leaves its Country cell blank.
    const std::string a =
        Write("one/autosave.eug",
              Save("year = 1650 month = 1 day = 1", {{.tag = "AAA", .land = "5"},
                                                     {.tag = "CCC", .land = "1"},
                                                     {.tag = "AAA", .land = "9"}}),
              3);
    const std::string b =
        Write("two/autosave.eug",
              Save("year = 1651 month = 1 day = 1", {{.tag = "BBB", .land = "7"},
                                                     {.tag = "AAA", .land = "6"},
                                                     {.tag = "AAA", .land = "8"}}),
              2);
    // Column 7 is Land, counting Tag as 1. Rows keep the order in which they first appear, going
    // through the saves by date: AAA pairs 5 with 6, CCC has only 1, the second AAA pairs 9 with
    // 8, and BBB, new in the later save, comes last. A country absent from a save leaves a blank
    // cell, not a zero.
    const Result r = Run({"--history", "--column", "7", a, b});
    ASSERT_EQ(r.status, kExitOk) << r.err;
    EXPECT_EQ(r.out,
              "Tag  Country  one/autosave.eug 1650-01-01  two/autosave.eug 1651-01-01\n"
              "---  -------  ---------------------------  ---------------------------\n"
              "AAA  Alph\xE9                              5                            6\n"
              "CCC                                     1\n"
              "AAA  Alph\xE9                              9                            8\n"
              "BBB  Beta, b                                                         7\n");
}

TEST_F(HistoryRunTest, SavesThatFailAreListedTheOthersPrintedAndTheFirstFailureGivesTheStatus) {
    const std::string good =
        Write("good.eug", Save("year = 1650 month = 1 day = 1", {{.tag = "AAA"}}), 3);
    const std::string broken = Write("broken.eug", Save("", {{.tag = "AAA", .badboy = "x"}}), 2);
    const std::string missing = (dir.Path() / "missing.eug").string();
    // The same content as good.eug under another name, to be reported as a repeat rather than
    // given a second column.
    const std::string copy =
        Write("copy.eug", Save("year = 1650 month = 1 day = 1", {{.tag = "AAA"}}), 1);

    // All four arguments count in "2 of 4", but the copy is no failure and gets a line of its own
    // ahead of the list. The failures are listed in argument order, and broken.eug, the first of
    // them, sets the status.
    Result r = Run({"--history", "--tsv", "--column", "BB", broken, good, missing, copy});
    EXPECT_EQ(r.status, kExitError);
    EXPECT_EQ(r.out, "Tag\tCountry\tgood.eug 1650-01-01\nAAA\tAlph\xE9\t3\n");
    EXPECT_EQ(r.err, copy + ": the same save as " + good + ", read once\n" +
                         "tovix-table: 2 of 4 saves could not be read:\n" + broken +
                         ": '' is not a valid integer value.\n" + missing +
                         ": Invalid File Type or File do not Exist!\n");

    // With the missing save ahead of the broken one the status changes to kExitNotASave, while the
    // table of the readable save stays the same.
    r = Run({"--history", "--tsv", "--column", "BB", missing, good, broken});
    EXPECT_EQ(r.status, kExitNotASave);
    EXPECT_EQ(r.out, "Tag\tCountry\tgood.eug 1650-01-01\nAAA\tAlph\xE9\t3\n");

    // None read: the header alone.
    r = Run({"--history", "--tsv", "--column", "BB", missing});
    EXPECT_EQ(r.status, kExitNotASave);
    EXPECT_EQ(r.out, "Tag\tCountry\n");
}

TEST_F(HistoryRunTest, TheAlignedHistoryIsInTheTerminalsCharacterSet) {
    const std::string a =
        Write("a.eug", Save("year = 1650 month = 1 day = 1", {{.tag = "AAA"}}), 1);
    const Result r = Run({"--history", a}, TerminalText::Utf8);
    ASSERT_EQ(r.status, kExitOk) << r.err;
    // Padding counts characters, not bytes: the name's last letter takes two bytes in UTF-8 but
    // one place in the 7-wide Country column, so BB still lines up beneath its head.
    EXPECT_EQ(
        r.out,
        "Save   Date        Date from  Tag  Country  BB  Treasury  Income  Inflation  Land  "
        "Naval  Stability  Trade  Infra\n"
        "-----  ----------  ---------  ---  -------  --  --------  ------  ---------  ----  "
        "-----  ---------  -----  -----\n"
        "a.eug  1650-01-01  game       AAA  Alph\xC3\xA9     3       121    15,3     2,50 %     5  "
        "    4         -1      2      3\n");
}

// Records each piece the program hands on.
class PieceSink final : public TableSink {
public:
    // emplace_back copies the text into a string of its own, as a string_view does not keep the
    // bytes it refers to alive.
    void Write(std::string_view lines) override { pieces.emplace_back(lines); }
    std::vector<std::string> pieces;
};

// A history goes out as it is written, whole lines a piece at a time, in every form and format:
// the memory of a line or two beside the saves' figures, however many saves and countries, and
// the same text as written at once.
TEST_F(HistoryRunTest, EveryFormHandsOnWholeLinesAPieceAtATime) {
    std::vector<testing::CountryLines> countries;
    for (int i = 0; i < 300; ++i) {
        countries.push_back({.tag = "T" + std::to_string(i), .badboy = std::to_string(i)});
    }
    // Long names, from the name table, make long lines: some 250 KB for the long form.
    std::string names = "MIN;Ming;x\r\n";
    for (int i = 0; i < 300; ++i) {
        names += "T" + std::to_string(i) + ";" + std::string(200, static_cast<char>('a' + i % 26)) +
                 ";x\r\n";
    }
    names += "REB;Rebels;x\r\n";
    // This replaces the name table that the fixture's constructor wrote, so it must come before
    // the first run.
    dir.Write("config/text.csv", names);
    Args saves;
    for (int s = 0; s < 3; ++s) {
        saves.push_back(
            Write("s" + std::to_string(s) + ".eug",
                  Save("year = " + std::to_string(1650 + s) + " month = 1 day = 1", countries), 1));
    }
    // The empty entry is the aligned long form. The last entry is the wide form, with a line per
    // country instead of one per save and country.
    const Args forms[] = {{"--tsv"}, {"--csv"}, {}, {"--utf8"}, {"--column", "bb"}};
    for (const Args& form : forms) {
        Args args = {"--history"};
        args.insert(args.end(), form.begin(), form.end());
        args.insert(args.end(), saves.begin(), saves.end());
        SCOPED_TRACE(args.size() > 1 ? args[1] : "aligned");
        // CodePage output goes through the conversion function given here. This one returns its
        // input, which suits names made of ASCII letters only.
        const Environment env{dir.Path().string() + "/", ',', TerminalText::CodePage,
                              [](std::string_view utf8) { return std::string(utf8); }};
        PieceSink sink;
        std::string err;
        ASSERT_EQ(RunCommandLine(args, env, sink, err), kExitOk) << err;
        std::string whole;
        ASSERT_EQ(RunCommandLine(args, env, whole, err), kExitOk) << err;
        std::size_t longestLine = 0;
        for (std::size_t at = 0, end; (end = whole.find('\n', at)) != std::string::npos;
             at = end + 1) {
            // The length includes the line feed, as the pieces do.
            longestLine = std::max(longestLine, end + 1 - at);
        }
        // Only the wide form has two arguments, and it is left out because it is far shorter. The
        // long forms have 3 saves times 300 countries, 900 lines, each with a name of 200 letters.
        if (form.size() < 2) {
            EXPECT_GT(sink.pieces.size(), 2u);
            EXPECT_GT(whole.size(), 900u * 200u);
        }
        std::string joined;
        for (const std::string& piece : sink.pieces) {
            // The bound leaves room for a buffer one byte short of kSinkPiece to take one more
            // whole line before it is handed on.
            EXPECT_LT(piece.size(), kSinkPiece + longestLine);
            EXPECT_EQ(piece.back(), '\n');
            joined += piece;
        }
        EXPECT_EQ(joined, whole);
    }
}

#ifdef _WIN32
// tovix-table.exe expands the wildcards of its file arguments, as Windows programs do: a pattern
// for the saves of a campaign in the order of their names; one that matches nothing stays as
// typed and is named as a save that cannot be read.
TEST(HistoryWildcardTest, APatternStandsForTheSavesItMatches) {
    testing::TempDir dir;
    // Written in the reverse of name order, so the sorted result cannot come merely from the order
    // of creation.
    dir.Write("campaign-2.eug", Save("year = 1651 month = 1 day = 1", {{.tag = "BBB"}}));
    dir.Write("campaign-1.eug", Save("year = 1650 month = 1 day = 1", {{.tag = "AAA"}}));
    dir.Write("other.eug", Save("year = 1652 month = 1 day = 1", {{.tag = "CCC"}}));
    const std::string folder = dir.Path().string() + "\\";
    EXPECT_EQ(ExpandWildcards(folder + "campaign-?.eug"),
              (Args{folder + "campaign-1.eug", folder + "campaign-2.eug"}));
    EXPECT_EQ(ExpandWildcards(folder + "none-*.eug"), Args{folder + "none-*.eug"});
    EXPECT_EQ(ExpandWildcards(folder + "other.eug"), Args{folder + "other.eug"});

    // Patterns are expanded through this hook of the environment, so the test sets it to get the
    // program's behaviour from RunCommandLine.
    Environment env;
    env.expandFileArgument = ExpandWildcards;
    std::string out, err;
    EXPECT_EQ(RunCommandLine({"--history", "--tsv", "--names", "", folder + "campaign-*.eug"}, env,
                             out, err),
              kExitOk)
        << err;
    EXPECT_NE(out.find("\tAAA\t"), std::string::npos) << out;
    EXPECT_NE(out.find("\tBBB\t"), std::string::npos) << out;
    EXPECT_EQ(out.find("\tCCC\t"), std::string::npos) << out;
    // Both strings are used again, and text left from the first run could otherwise satisfy the
    // checks on the second.
    out.clear();
    err.clear();
    EXPECT_EQ(
        RunCommandLine({"--history", "--tsv", "--names", "", folder + "none-*.eug"}, env, out, err),
        kExitNotASave);
    EXPECT_NE(err.find("1 of 1 saves could not be read:\n" + folder + "none-*.eug: "),
              std::string::npos)
        << err;
}
#endif

TEST(HistoryOptionsTest, TakesTheSavesAndAFigureColumn) {
    const Options o = ParseOptions({"--history", "a.eug", "--column=treasury", "b.eug", "a.eug"});
    EXPECT_TRUE(o.history);
    // Parsing keeps the order and the repeated path; repeats are not dropped at this stage.
    EXPECT_EQ(o.historyPaths, (Args{"a.eug", "b.eug", "a.eug"}));
    // The name is matched whatever its case and becomes the column's number, so "treasury" and "4"
    // mean the same. The last figure, 11, is the highest number taken.
    EXPECT_EQ(o.historyColumn, 4);
    EXPECT_EQ(ParseOptions({"--history", "--column", "11", "a.eug"}).historyColumn, 11);
    // As the value of --column, "-h" asks for no help.
    EXPECT_THROW(ParseOptions({"--history", "--column", "-h", "a.eug"}), UsageError);
    // No value means the long form with all the figures, which is why the field is optional rather
    // than holding a special number.
    EXPECT_FALSE(ParseOptions({"--history", "a.eug"}).historyColumn.has_value());
}

TEST(HistoryOptionsTest, RefusesWhatDoesNotGoWithAHistory) {
    // Besides options that clash with a history, the cases try both edges of the figure columns:
    // Tag, Country and 0 lie before the first figure, and 12 is one past the last. Repeated
    // --column, a value given to --history and a missing value are refused too.
    const std::vector<Args> cases = {
        {"--history"},
        {"--history", "--sort", "BB", "a.eug"},
        {"--history", "--mark", "MIN", "a.eug"},
        {"--since", "o.eug", "--history", "a.eug"},
        {"--column", "BB", "a.eug"},
        {"--history", "--column", "Tag", "a.eug"},
        {"--history", "--column", "Country", "a.eug"},
        {"--history", "--column", "0", "a.eug"},
        {"--history", "--column", "12", "a.eug"},
        {"--history", "--column", "BB", "--column", "Land", "a.eug"},
        {"--history=yes", "a.eug"},
        {"--history", "--column"},
    };
    for (const Args& args : cases) {
        std::string line;
        for (const std::string& arg : args) line += "[" + arg + "]";
        EXPECT_THROW(ParseOptions(args), UsageError) << line;
        std::string out, err;
        // The same arguments through the whole program must turn the exception into kExitUsage and
        // leave the output empty. No a.eug is created, so a different status would show that the
        // program went on to read saves.
        EXPECT_EQ(RunCommandLine(args, Environment{}, out, err), kExitUsage) << line;
        EXPECT_EQ(out, "") << line;
    }
}

}  // namespace
}  // namespace tovix::command

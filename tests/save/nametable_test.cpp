// SPDX-License-Identifier: GPL-3.0-or-later
#include "save/nametable.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "save/cp1252.h"
#include "support/tempdir.h"
#include "support/throwmsg.h"

namespace tovix::save {
namespace {

std::vector<std::string> Entries(const CountryNames& names) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < names.Count(); ++i) out.push_back(names.Entry(i));
    return out;
}

std::vector<std::string> Parse(std::string_view bytes) {
    CountryNames names;
    ParseCountryNames(std::string(bytes), names);
    return Entries(names);
}

using Lines = std::vector<std::string>;

TEST(ParseCountryNames, ReadsFromMinThroughReb) {
    EXPECT_EQ(Parse("Tag;English;French;X\n"
                    "MIN;Ming;Ming;X\n"
                    "ABCD;Name;X\n"
                    "SWE;Sweden;Suede;X\n"
                    "XYZ;;Empty;X\n"
                    "REB;Rebels;Rebelles;X\n"
                    "FRA;France;France;X\n"),
              (Lines{"MIN=Ming", "ABC=", "SWE=Sweden", "XYZ=", "REB=Rebels"}));
}

TEST(ParseCountryNames, OddLinesFollowTheCharacterRules) {
    // Without "MIN;" reading starts at the first line; a name without a further ";" runs on
    // across the line end, and the next line still gives its own entry; an empty line gives an
    // entry whose tag starts with the line break; a lower-case reb does not stop the reading.
    EXPECT_EQ(Parse("AAA;Alpha\r\nBBB;Beta;X\r\n\r\nreb;x;\r\nREB;Rebels;\r\nZZZ;Late;\r\n"),
              (Lines{"AAA=Alpha\r\nBBB", "BBB=Beta", "\r\nr=b", "reb=x", "REB=Rebels"}));
    // LF and CR line ends read like CR LF.
    EXPECT_EQ(Parse("MIN;Ming;\rREB;Rebels;\n"), (Lines{"MIN=Ming", "REB=Rebels"}));
}

TEST(ParseCountryNames, RunningOutOfTextIsARangeErrorKeepingEarlierEntries) {
    struct Case {
        std::string_view name, bytes;
        Lines kept;
    } const cases[] = {
        {"no REB", "MIN;Ming;\r\nSWE;Sweden;\r\n", {"MIN=Ming", "SWE=Sweden"}},
        {"no closing ;", "MIN;Ming;\r\nSWE;Sweden\r\n", {"MIN=Ming"}},
        {"empty", "", {}},
        {"nul before REB", std::string_view("MIN;Ming;\r\n\0REB;Rebels;\r\n", 26), {"MIN=Ming"}},
    };
    for (const Case& c : cases) {
        CountryNames names;
        EXPECT_THROW_MSG(ParseCountryNames(std::string(c.bytes), names), "Range check error");
        EXPECT_EQ(Entries(names), c.kept) << c.name;
    }
}

TEST(CountryNames, LookupIgnoresCaseAndTakesTheFirstEntry) {
    CountryNames names;
    names.Append("SWE=Sweden");
    names.Append("swe=Second");
    names.Append("fra=France");
    names.Append("A=B=Odd");
    EXPECT_EQ(names.Lookup("SWE"), "Sweden");
    EXPECT_EQ(names.Lookup("FRA"), "France");
    EXPECT_EQ(names.Lookup("A"), "B=Odd");
    EXPECT_EQ(names.Lookup("ENG"), "");
    EXPECT_EQ(CountryNames().Lookup("SWE"), "");
}

// A folding beyond ASCII, as the viewer's is: Windows-1252 capitals from 0xC0 take their small
// letters 0x20 above. The list then keeps each entry's folded key instead of folding on the fly.
class Latin1Fold final : public CaseFold {
public:
    std::string Fold(std::string_view text) const override {
        std::string folded(text);
        for (char& c : folded) {
            const auto u = static_cast<unsigned char>(c);
            if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7)) {
                c = static_cast<char>(u + 0x20);
            }
        }
        return folded;
    }
};

TEST(CountryNames, LookupUsesTheGivenFoldingThroughEveryGrowthOfTheIndex) {
    const Latin1Fold fold;
    CountryNames names(fold);
    names.Append("\xC4LA=\xC5land");  // ÄLA
    names.Append("\xE4la=Second");    // äla: the same key, so the first entry stays
    names.Append("NOKEY");
    for (int i = 0; i < 2000; ++i) names.Append("X" + std::to_string(i) + "=n" + std::to_string(i));
    EXPECT_EQ(names.Lookup("\xE4LA"), "\xC5land");
    EXPECT_EQ(names.Lookup("\xC4la"), "\xC5land");
    EXPECT_EQ(names.Lookup("nokey"), "");
    EXPECT_EQ(names.Lookup("x1999"), "n1999");
    EXPECT_EQ(names.Lookup("X0"), "n0");
    EXPECT_EQ(names.Lookup("X2000"), "");
    // The plain ASCII folding leaves those letters apart.
    CountryNames ascii;
    ascii.Append("\xC4LA=\xC5land");
    EXPECT_EQ(ascii.Lookup("\xE4LA"), "");
    EXPECT_EQ(ascii.Lookup("\xC4la"), "\xC5land");
}

TEST(CountryNames, TheWindows1252FoldingMatchesAccentedCapitalsAsTheViewerDoes) {
    CountryNames names(Cp1252CaseFold::Instance());
    ParseCountryNames(
        "MIN;Ming;\r\n\xC4LA;\xC5land;\r\n\x8A"
        "AB;Schab;\r\nREB;Rebels;\r\n",
        names);
    EXPECT_EQ(names.Lookup("\xE4la"), "\xC5land");
    EXPECT_EQ(names.Lookup("\x9A"
                           "ab"),
              "Schab");
    EXPECT_EQ(names.Lookup("min"), "Ming");
    EXPECT_EQ(names.Lookup("\xC4LB"), "");
}

// A name without a closing ";" runs on to the next ";" anywhere in the table, and so do the names
// of all the lines it runs over. Each entry still reads as the rules make it, but the list holds
// the table's text once: 40,000 such lines would otherwise hold some 10 GB of copies.
TEST(ParseCountryNames, RunOnNamesShareTheTablesText) {
    constexpr std::size_t kLines = 40000;
    std::string table = "MIN;";
    for (std::size_t i = 0; i < kLines; ++i) table += "abcdefghijklmnopqrstuvwxy\r\n";
    table += "REB;Rebels;\r\nlater;\r\n";
    CountryNames names;
    ParseCountryNames(table, names);
    // MIN's line holds the first run-on line; every name ends at the ";" after "REB".
    ASSERT_EQ(names.Count(), kLines + 1);
    const std::size_t semicolon = table.find(';', 4);
    EXPECT_EQ(names.Lookup("MIN"), table.substr(4, semicolon - 4));
    EXPECT_EQ(names.Entry(1), "abc=" + table.substr(31 + 4, semicolon - 31 - 4));
    EXPECT_EQ(names.Entry(kLines - 1), "abc=efghijklmnopqrstuvwxy\r\nREB");
    EXPECT_EQ(names.Entry(kLines), "REB=Rebels");
}

// A name looked up is a share of the table's own text, not a copy: however far it runs on, the
// countries that carry it cost nothing more, and it stays whole when the table it came from is
// cleared or read anew (the viewer keeps its table while a name table is read).
TEST(CountryNames, LookedUpNamesShareTheTablesTextAndOutliveIt) {
    const std::string runOn(1 << 20, 'x');
    CountryNames names;
    ParseCountryNames("MIN;Ming;\r\nLON;" + runOn + ";\r\nA=B;Odd;\r\nREB;Rebels;\r\n", names);
    const SharedName first = names.Lookup("LON");
    const SharedName second = names.Lookup("lon");
    EXPECT_TRUE(first.SameText(second));
    EXPECT_EQ(first.Size(), runOn.size());
    // A tag holding a "=" of its own: the name is made whole once, and shared from then on.
    const SharedName odd = names.Lookup("A");
    EXPECT_EQ(odd, "B=Odd");
    EXPECT_TRUE(odd.SameText(names.Lookup("a")));

    // The memory given back is taken again by a table of the same size, with other bytes.
    names.Clear();
    ParseCountryNames("MIN;Ming;\r\nLON;" + std::string(runOn.size(), 'y') + ";\r\nREB;R;\r\n",
                      names);
    EXPECT_EQ(first, runOn);
    EXPECT_EQ(odd, "B=Odd");
    EXPECT_EQ(names.Lookup("LON"), std::string(runOn.size(), 'y'));
    EXPECT_FALSE(names.Lookup("A").SameText(odd));
}

TEST(LoadCountryNames, MissingFileIsNoErrorAndAPresentFileReplacesTheList) {
    tovix::testing::TempDir dir;
    CountryNames names;
    names.Append("OLD=Kept");
    LoadCountryNames(NameTablePath(dir.Path().string() + "/"), names);
    EXPECT_EQ(names.Count(), 1u) << "a missing table leaves the list alone";

    const std::string path =
        dir.Write("config/text.csv", "Header;Line;\r\nMIN;Ming;\r\nREB;Rebels;\r\n");
    EXPECT_EQ(std::filesystem::path(NameTablePath(dir.Path().string() + "/")).lexically_normal(),
              std::filesystem::path(path).lexically_normal());
    LoadCountryNames(path, names);
    EXPECT_EQ(Entries(names), (Lines{"MIN=Ming", "REB=Rebels"}));
}

// A fake installation: the program in prog/ without a table, the game in game/ with its table,
// and a save two levels below the game's folder.
class FindNameTableTest : public ::testing::Test {
protected:
    using path = std::filesystem::path;

    path Root() const { return dir_.Path(); }
    std::string AppDir() const { return (Root() / "prog").string() + "/"; }
    std::string Save() const { return (Root() / "game" / "scenarios" / "save" / "x.eug").string(); }
    std::string Put(const std::string& name) const { return dir_.Write(name, "MIN;Ming;\r\n"); }
    path Find(const std::string& savePath) const { return FindNameTable(AppDir(), savePath); }

    tovix::testing::TempDir dir_;
};

TEST_F(FindNameTableTest, TakesTheNearestTableInTheSaveFolderOrAboveIt) {
    std::filesystem::create_directories(Root() / "prog");
    dir_.Write("game/scenarios/save/x.eug", "");
    const path game = Put("game/config/text.csv");
    EXPECT_EQ(Find(Save()), game) << "two levels above the save";

    // A directory of that name is no table; nearer tables win over farther ones.
    std::filesystem::create_directories(Root() / "game/scenarios/save/config/text.csv");
    EXPECT_EQ(Find(Save()), game);
    const path scenarios = Put("game/scenarios/config/text.csv");
    EXPECT_EQ(Find(Save()), scenarios);
    const path own = Put("game/scenarios/save/alt/config/text.csv");
    EXPECT_EQ(Find((Root() / "game/scenarios/save/alt/x.eug").string()), own);
}

TEST_F(FindNameTableTest, BesideTheProgramThenTheFolderAboveItThenTheSavesFolders) {
    const path game = Put("game/config/text.csv");
    const path above = Put("config/text.csv");  // prog/ stands in this folder
    const path beside = Put("prog/config/text.csv");
    EXPECT_EQ(Find(Save()), beside);
    EXPECT_EQ(Find(""), beside);
    std::filesystem::remove(beside);
    EXPECT_EQ(Find(Save()), above) << "the program unzipped into a folder inside the game's";
    EXPECT_EQ(Find(""), above);
    std::filesystem::remove(above);
    EXPECT_EQ(Find(Save()), game);
    EXPECT_EQ(Find(""), path()) << "without a save only the program's folders are looked at";

    // Only the one folder above the program's: a table two levels up is the save's business.
    std::filesystem::create_directories(Root() / "a/b/prog");
    Put("a/config/text.csv");
    EXPECT_EQ(FindNameTable((Root() / "a/b/prog").string() + "/", ""), path());
}

TEST_F(FindNameTableTest, NoTableAnywhereGivesNothing) {
    for (path up = Root(); !up.empty(); up = up.parent_path()) {
        if (std::filesystem::exists(up / "config" / "text.csv")) {
            GTEST_SKIP() << "this machine has a table above the temporary folder, in " << up;
        }
        if (up == up.parent_path()) break;
    }
    dir_.Write("game/scenarios/save/x.eug", "");
    EXPECT_EQ(Find(Save()), path());
}

TEST_F(FindNameTableTest, ARelativeSavePathCountsFromTheCurrentFolderAsWritten) {
    const path game = Put("game/config/text.csv");
    // Left again by "..", this folder is not above the save and its table is not taken.
    Put("game/scenarios/other/config/text.csv");
    std::filesystem::create_directories(Root() / "game/scenarios/save");
    const path before = std::filesystem::current_path();
    std::filesystem::current_path(Root() / "game" / "scenarios" / "other");
    const path found = Find("../save/x.eug");
    const path foundPlain = Find("x.eug");
    std::filesystem::current_path(before);
    EXPECT_EQ(found, game);
    EXPECT_EQ(foundPlain, Root() / "game/scenarios/other/config/text.csv");
}

}  // namespace
}  // namespace tovix::save

// SPDX-License-Identifier: GPL-3.0-or-later
#include "save/scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "support/throwmsg.h"
#include "support/savebuilder.h"

namespace tovix::save {
namespace {

// A country block in the game's layout, ended by CR LF (the shared builder's figures).
std::string Block(const std::string& tag, const std::string& badboy = "3",
                  const std::string& treasury = "120.5", const std::string& major = "yes") {
    return testing::CountryBlock(
        {.tag = tag, .badboy = badboy, .treasury = treasury, .major = major});
}

class TagList final : public TagSet {
public:
    explicit TagList(std::vector<std::string> tags) : tags_(std::move(tags)) {}
    bool Contains(std::string_view tag) const override {
        for (const auto& t : tags_) {
            if (AsciiCaseFold::Instance().Fold(t) == AsciiCaseFold::Instance().Fold(tag)) {
                return true;
            }
        }
        return false;
    }

private:
    std::vector<std::string> tags_;
};

class RecordingProgress final : public Progress {
public:
    void SetStatus(std::string_view text) override { log.emplace_back(text); }
    void ProcessEvents() override { log.emplace_back("<events>"); }
    std::vector<std::string> log;
};

// Hands a text out in pieces of a few bytes, as a read on another thread does. The memory beyond
// what has arrived holds country blocks of its own, so that a scan that looks past the end of what
// has arrived finds figures that are not in the text.
class PiecesArrival final : public TextArrival {
public:
    PiecesArrival(std::string text, std::size_t piece) : text_(std::move(text)), piece_(piece) {
        std::string junk;
        while (junk.size() < text_.size()) junk += Block("JNK", "99", "77.5");
        memory_.Assign(std::string_view(junk).substr(0, text_.size()));
        memory_.Clear();
        data_ = memory_.Data();  // stays where it is when the memory is moved to the text
    }
    ByteBuffer& Memory() { return memory_; }

    std::size_t Grow(std::size_t size, bool& complete) override {
        const std::size_t next = std::min(size + piece_, text_.size());
        std::copy(text_.begin() + static_cast<std::ptrdiff_t>(size),
                  text_.begin() + static_cast<std::ptrdiff_t>(next), data_ + size);
        complete = next == text_.size();
        return next;
    }

private:
    std::string text_;
    std::size_t piece_;
    ByteBuffer memory_;
    char* data_ = nullptr;
};

// Every test runs on the whole text at once and on the text arriving in pieces of these sizes:
// the scan must come out the same.
class ScannerTest : public ::testing::TestWithParam<std::size_t> {
protected:
    ScannerTest() { names.Append("swe=Sverige"); }

    void Load(const std::string& saveText) {
        if (GetParam() == 0) {
            text.Assign(saveText);
            return;
        }
        auto next = std::make_unique<PiecesArrival>(saveText, GetParam());
        ByteBuffer memory = std::move(next->Memory());
        text.Follow(memory, *next, saveText.size());
        arrival = std::move(next);
    }
    // The rest of the text, once all of it has arrived.
    std::string Rest() {
        while (text.More()) {
        }
        return std::string(text.Remaining());
    }
    std::vector<TCountryRec> ScanAll() {
        CountryList list;
        skipped = ScanAllCountries(text, list, ctx).skippedCountries;
        return list.Records();
    }

    std::unique_ptr<PiecesArrival> arrival;
    SaveText text;
    std::size_t skipped = 0;  // as the last ScanAll counted them
    CountryNames names;
    TagList marked{{"Swe"}};
    RecordingProgress progress;
    ScanContext ctx{names, marked, progress};
};

TEST_P(ScannerTest, ReadsEveryFigureOfABlock) {
    Load("header = {\r\n}\r\n" + Block("SWE"));
    TCountryRec rec;
    ASSERT_TRUE(ScanNextCountry(text, rec, ctx));
    TCountryRec want;
    want.Marked = true;
    want.Tag = "SWE";
    want.Name = "Sverige";
    want.BadBoy = 3;
    want.Major = true;
    want.Treasury = 120.5;
    want.Income = 15.25;
    want.Inflation = 0.025;
    want.Land = 5;
    want.Naval = 4;
    want.Stability = -1;
    want.Trade = 2;
    want.Infra = 3;
    EXPECT_EQ(rec, want);
    // Consumed through the character after "infra = {".
    EXPECT_EQ(Rest(), "level = 3 }\r\n }\r\n}\r\n");
    EXPECT_FALSE(ScanNextCountry(text, rec, ctx));
    EXPECT_EQ(rec, want) << "a false result leaves the record alone";
    EXPECT_EQ(progress.log,
              (std::vector<std::string>{"Finding Country ...", "<events>", "Extracting SWE...",
                                        "<events>", "Finding Country ...", "<events>"}));
}

// Past the first thousand countries the list makes room from the text per country seen so far.
// Here the first blocks are large and the later ones small, so that estimate falls short and the
// list must grow again; after that, large blocks leave it room it never uses. Every country must
// still come out once, in file order, with its own figures.
TEST_P(ScannerTest, ManyCountriesOfChangingSizeAllComeOutInOrder) {
    std::string save = "header = {\r\n}\r\n";
    constexpr int kCountries = 5000;
    const auto TagOf = [](int i) {
        return std::string{'T', static_cast<char>('0' + i / 10 % 10),
                           static_cast<char>('0' + i % 10)};
    };
    for (int i = 0; i < kCountries; ++i) {
        const bool large = i < 1500 || i >= 4000;
        save += Block(TagOf(i), std::to_string(i));
        if (large) save += " history = {\r\n" + std::string(600, 'h') + "\r\n }\r\n";
    }
    Load(save);
    const std::vector<TCountryRec> all = ScanAll();
    ASSERT_EQ(all.size(), static_cast<std::size_t>(kCountries));
    for (int i = 0; i < kCountries; ++i) {
        ASSERT_EQ(all[static_cast<std::size_t>(i)].BadBoy, i);
        ASSERT_EQ(all[static_cast<std::size_t>(i)].Tag, TagOf(i));
    }
}

TEST_P(ScannerTest, NoCountryLeavesTextAndListUntouched) {
    Load("header = {\r\n}\r\n");
    EXPECT_TRUE(ScanAll().empty());
    EXPECT_EQ(Rest(), "header = {\r\n}\r\n");
}

// The scan reads the header's date on its way, whole or arriving, and scans the countries as
// before; a date outside the header (a later block's, or "startdate") never counts.
TEST_P(ScannerTest, ReadsTheHeadersDateAndTheCountries) {
    Load(
        "header = {\r\n\tplayer = \"SWE\"\r\n\tdate = { month = march day = 2 year = 1647 "
        "}\r\n}\r\nglobaldata = {\r\n\tstartdate = { year = 1419 month = january day = 1 "
        "}\r\n}\r\n" +
        Block("SWE"));
    CountryList list;
    const ScanResult result = ScanAllCountries(text, list, ctx);
    ASSERT_TRUE(result.date.has_value());
    EXPECT_EQ(GameDateText(*result.date), "1647-03-02");
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_EQ(list.Item(0).Tag, "SWE");

    Load(
        "header = {\r\n}\r\nglobaldata = {\r\n\tstartdate = { year = 1419 month = january "
        "day = 1 }\r\n}\r\ndate = { year = 1500 month = 1 day = 1 }\r\n" +
        Block("SWE"));
    const ScanResult undated = ScanAllCountries(text, list, ctx);
    EXPECT_FALSE(undated.date.has_value());
    EXPECT_EQ(list.Count(), 1u);
}

TEST_P(ScannerTest, DuplicateTagsGiveTwoRecordsInFileOrder) {
    Load(Block("SWE") + Block("DAN", "7") + Block("SWE", "1"));
    const auto recs = ScanAll();
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[0].Tag, "SWE");
    EXPECT_EQ(recs[1].Tag, "DAN");
    EXPECT_EQ(recs[1].BadBoy, 7);
    EXPECT_FALSE(recs[1].Marked);
    EXPECT_EQ(recs[1].Name, "");
    EXPECT_EQ(recs[2].BadBoy, 1);
    // The two countries of one tag carry the name table's one text, not copies of it.
    EXPECT_EQ(recs[0].Name, "Sverige");
    EXPECT_TRUE(recs[0].Name.SameText(recs[2].Name));
    EXPECT_TRUE(recs[0].Name.SameText(names.Lookup("SWE")));
}

TEST_P(ScannerTest, ValuesAreRunsOfTheirCharacterClass) {
    struct Case {
        std::string_view name;
        std::string treasury, major, badboy;
        double wantTreasury;
        bool wantMajor;
        std::int32_t wantBadBoy;
    } const cases[] = {
        {"plain", "120.5", "yes", "3", 120.5, true, 3},
        {"e is no number char", "1e5", "no", "12abc", 1, false, 12},
        {"plus sign gives an empty token", "+5", "Yes", "-0", -1, false, 0},
        {"two points", "1.2.3", "yesterday", "007", -1, false, 7},
        {"lone minus", "-", "yes", "2147483647", -1, true, 2147483647},
        {"lone point", ".", "yes", "-2147483648", 0, true, -2147483647 - 1},
        {"negative", "-12.75", "yes", "1", -12.75, true, 1},
    };
    for (const Case& c : cases) {
        Load(Block("SWE", c.badboy, c.treasury, c.major));
        TCountryRec rec;
        ASSERT_TRUE(ScanNextCountry(text, rec, ctx)) << c.name;
        EXPECT_EQ(rec.Treasury, c.wantTreasury) << c.name;
        EXPECT_EQ(rec.Major, c.wantMajor) << c.name;
        EXPECT_EQ(rec.BadBoy, c.wantBadBoy) << c.name;
        EXPECT_EQ(rec.Income, 15.25) << c.name;
    }
}

TEST_P(ScannerTest, MalformedIntegersEndTheScanKeepingEarlierCountries) {
    struct Case {
        std::string badboy, message;
    } const cases[] = {
        {"x", "'' is not a valid integer value"},
        {"2.5", "'2.5' is not a valid integer value"},
        {"-", "'-' is not a valid integer value"},
        {"1-2", "'1-2' is not a valid integer value"},
        {"2147483648", "'2147483648' is not a valid integer value"},
        {"-2147483649", "'-2147483649' is not a valid integer value"},
    };
    for (const Case& c : cases) {
        Load(Block("DAN") + Block("SWE", c.badboy) + Block("NOR"));
        CountryList list;
        EXPECT_THROW_MSG(ScanAllCountries(text, list, ctx), c.message);
        ASSERT_EQ(list.Count(), 1u) << c.badboy;
        EXPECT_EQ(list.Item(0).Tag, "DAN");
    }
}

TEST_P(ScannerTest, MissingKeywordsCountAsFoundAtPositionZero) {
    // No "tag = " anywhere: the tag is read from position 6 of "ountry = {...".
    Load(
        "country = {\r\n badboy = 1\r\n major = no\r\n treasury = 1\r\n income = 2\r\n"
        " inflation = 3\r\n technology = {\r\n land = { level = 1 }\r\n naval = { level = 2 }\r\n"
        " stability = { level = 3 }\r\n trade = { level = 4 }\r\n infra = { level = 5 }\r\n}\r\n");
    TCountryRec rec;
    ASSERT_TRUE(ScanNextCountry(text, rec, ctx));
    EXPECT_EQ(rec.Tag, "y =");

    // Income after a tab instead of a blank: with no " income = " left, the token is read from
    // position 10 of the text after the treasury step, which is a letter.
    std::string block = Block("SWE");
    block.replace(block.find(" income"), 1, "\t");
    Load(block);
    ASSERT_TRUE(ScanNextCountry(text, rec, ctx));
    EXPECT_EQ(rec.Income, -1);
    EXPECT_EQ(rec.Inflation, 0.025);

    // A tag at the very end of the text keeps only what is there; CR counts as a character.
    Load("country = {\r\n tag = AB\r\n badboy = 1\r\n");
    EXPECT_THROW_MSG(ScanNextCountry(text, rec, ctx), "Range check error");
    EXPECT_EQ(rec.Tag, "AB\r");
}

TEST_P(ScannerTest, KeywordsMayComeFromLaterBlocks) {
    // The first block lacks its technology block: its levels come from the next block, whose
    // "country = {" is consumed on the way, so that country is not reported by itself.
    std::string first = Block("SWE");
    first.erase(first.find(" technology"));
    Load(first + Block("DAN", "9") + Block("NOR"));
    auto recs = ScanAll();
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0].Tag, "SWE");
    EXPECT_EQ(recs[0].Land, 5);
    EXPECT_EQ(recs[1].Tag, "NOR");

    // Naval before land: own land level, the rest from the next block.
    std::string swapped = Block("SWE");
    const std::string naval = " naval = { level = 4 }\r\n";
    swapped.erase(swapped.find(naval), naval.size());
    swapped.insert(swapped.find(" land"), " naval = { level = 8 }\r\n");
    Load(swapped + Block("DAN") + Block("NOR"));
    recs = ScanAll();
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0].Land, 5);
    EXPECT_EQ(recs[0].Naval, 4);
    EXPECT_EQ(recs[1].Tag, "NOR");
}

// The table stays as the keyword rules make it, but the blocks that a consuming step passed over
// are counted, so that the user can be told that countries are missing.
TEST_P(ScannerTest, CountsTheCountryBlocksThatConsumingStepsPassOver) {
    std::string noTechnology = Block("SWE");
    noTechnology.erase(noTechnology.find(" technology"));
    std::string navalFirst = Block("SWE");
    const std::string naval = " naval = { level = 4 }\r\n";
    navalFirst.erase(navalFirst.find(naval), naval.size());
    navalFirst.insert(navalFirst.find(" land"), naval);
    std::string noTreasury = Block("SWE");
    noTreasury.erase(noTreasury.find(" treasury"),
                     noTreasury.find(" income") - noTreasury.find(" treasury"));

    struct Case {
        std::string name, save;
        std::vector<std::string> tags;
        std::size_t skipped;
    } const cases[] = {
        {"in order", Block("SWE") + Block("DAN") + Block("NOR"), {"SWE", "DAN", "NOR"}, 0},
        {"no technology", noTechnology + Block("DAN") + Block("NOR"), {"SWE", "NOR"}, 1},
        {"naval before land", navalFirst + Block("DAN") + Block("NOR"), {"SWE", "NOR"}, 1},
        {"twice no technology",
         noTechnology + noTechnology + Block("DAN") + Block("NOR"),
         {"SWE", "NOR"},
         2},
        {"no treasury", noTreasury + Block("DAN") + Block("NOR"), {"SWE", "NOR"}, 1},
    };
    for (const Case& c : cases) {
        Load(c.save);
        std::vector<std::string> tags;
        for (const TCountryRec& rec : ScanAll()) tags.push_back(rec.Tag);
        EXPECT_EQ(tags, c.tags) << c.name;
        EXPECT_EQ(skipped, c.skipped) << c.name;
    }

    // ScanNextCountry adds its own count to the caller's.
    Load(noTechnology + noTechnology + Block("DAN"));
    TCountryRec rec;
    std::size_t count = 5;
    ASSERT_TRUE(ScanNextCountry(text, rec, ctx, &count));
    EXPECT_EQ(count, 7u);
    EXPECT_FALSE(ScanNextCountry(text, rec, ctx, &count));
    EXPECT_EQ(count, 7u);

    EXPECT_EQ(SkippedCountriesWarning(3),
              "3 country blocks skipped: the save is not in the expected order");
    EXPECT_EQ(SkippedCountriesWarning(1),
              "1 country block skipped: the save is not in the expected order");
}

TEST_P(ScannerTest, TextEndingEarlyIsARangeError) {
    Load("country = {\r\n tag = SWE\r\n badboy = 3\r\n");
    CountryList list;
    EXPECT_THROW_MSG(ScanAllCountries(text, list, ctx), "Range check error");
    EXPECT_TRUE(list.Empty());

    // A number running to the very end of the text.
    Load("country = {\r\n tag = SWE\r\n badboy = 3");
    EXPECT_THROW_MSG(ScanAllCountries(text, list, ctx), "Range check error");
}

INSTANTIATE_TEST_SUITE_P(WholeOrInPieces, ScannerTest, ::testing::Values(0, 1, 7, 64, 4096),
                         [](const ::testing::TestParamInfo<std::size_t>& param) {
                             return param.param == 0 ? std::string("Whole")
                                                     : "Pieces" + std::to_string(param.param);
                         });

}  // namespace
}  // namespace tovix::save

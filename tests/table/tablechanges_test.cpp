// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/tablechanges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/records.h"

namespace tovix::table {
namespace {

using save::Column;
using save::ColumnIndex;
using save::TCountryRec;

// The fields not set here keep the record's defaults, so two such records of one tag differ at
// most in treasury and bad boy.
TCountryRec Country(std::string tag, double treasury, int badboy = 3) {
    TCountryRec rec;
    rec.Tag = std::move(tag);
    rec.Treasury = treasury;
    rec.BadBoy = badboy;
    return rec;
}

using testing::ListOf;
using testing::TagsOf;

TEST(ChangeOfTest, SaysWhatTheCellShowedAndTheDifferenceInItsFormat) {
    struct Case {
        Column column;
        // A plain function pointer, so the lambdas below must not capture. Each sets one figure,
        // to its new value if now is true and to its old one otherwise.
        void (*set)(TCountryRec&, bool now);
        char symbol;
        Trend trend;
        std::string text;
    };
    // The figures are rounded to their shown texts before they are subtracted. 100.4 and 100.6
    // differ by 0.2 but show as 100 and 101, hence +1; 100.1 and 100.4 both show as 100, hence
    // Same and an empty text. Inflation is stored as a fraction, so 0.05 to 0.0625 reads as 5.00 %
    // to 6.25 %. The Infra case gives 4294967294, more than a signed 32-bit subtraction can hold.
    const std::vector<Case> cases = {
        {Column::Treasury, [](TCountryRec& r, bool now) { r.Treasury = now ? 1926 : 1826; }, '.',
         Trend::Rise, "was 1826, now 1926 (+100)"},
        {Column::BadBoy, [](TCountryRec& r, bool now) { r.BadBoy = now ? -2 : 7; }, '.',
         Trend::Fall, "was 7, now -2 (-9)"},
        // The difference of the shown texts, not of what lies beyond their decimals.
        {Column::Treasury, [](TCountryRec& r, bool now) { r.Treasury = now ? 100.6 : 100.4; }, '.',
         Trend::Rise, "was 100, now 101 (+1)"},
        {Column::Treasury, [](TCountryRec& r, bool now) { r.Treasury = now ? 100.4 : 100.1; }, '.',
         Trend::Same, ""},
        {Column::Income, [](TCountryRec& r, bool now) { r.Income = now ? 1.2 : 1.25; }, ',',
         Trend::Fall, "was 1,3, now 1,2 (-0,1)"},
        {Column::Income, [](TCountryRec& r, bool now) { r.Income = now ? -0.04 : 0.3; }, '.',
         Trend::Fall, "was 0.3, now 0.0 (-0.3)"},
        {Column::Inflation, [](TCountryRec& r, bool now) { r.Inflation = now ? 0.0625 : 0.05; },
         '.', Trend::Rise, "was 5.00 %, now 6.25 % (+1.25 %)"},
        {Column::Inflation, [](TCountryRec& r, bool now) { r.Inflation = now ? 0.001 : 0.0; }, '.',
         Trend::Rise, "was 0.00 %, now 0.10 % (+0.10 %)"},
        {Column::Infra, [](TCountryRec& r, bool now) { r.Infra = now ? 2147483647 : -2147483647; },
         '.', Trend::Rise, "was -2147483647, now 2147483647 (+4294967294)"},
        // Beyond 64 bits of digits: the difference of the figures.
        {Column::Treasury, [](TCountryRec& r, bool now) { r.Treasury = now ? 3e18 : 1e18; }, '.',
         Trend::Rise, "was 1E18, now 3E18 (+2E18)"},
    };
    for (const Case& c : cases) {
        // Both records start out equal, so only the column under test differs between them.
        TCountryRec was, now;
        c.set(was, false);
        c.set(now, true);
        const FigureChange change = ChangeOf(was, now, ColumnIndex(c.column), c.symbol);
        EXPECT_EQ(change.trend, c.trend) << c.text;
        EXPECT_EQ(ChangeText(change), c.text);
    }
    EXPECT_FALSE(IsFigureColumn(ColumnIndex(Column::Country)));
    EXPECT_TRUE(IsFigureColumn(ColumnIndex(Column::BadBoy)));
    EXPECT_TRUE(IsFigureColumn(ColumnIndex(Column::Infra)));
}

TEST(TableChangesTest, MatchesCountriesByTagAndFindsNewAndGoneOnes) {
    TableChanges changes;
    const TCountryRec swe = Country("SWE", 10), dan = Country("DAN", 20), nor = Country("NOR", 5);
    EXPECT_FALSE(changes.Known());
    EXPECT_EQ(changes.Previous(swe), nullptr);
    EXPECT_FALSE(changes.Appeared(swe)) << "nothing is new without a previous table";

    TCountryRec sweNow = Country("SWE", 12), engNow = Country("ENG", 1);
    // Compare takes the old list first. SWE is first in one list and second in the other, so
    // matching by position would fail; ENG is only in the new list and DAN only in the old one.
    changes.Compare(ListOf({swe, dan, nor}), ListOf({engNow, sweNow, nor}));
    EXPECT_TRUE(changes.Known());
    ASSERT_NE(changes.Previous(sweNow), nullptr);
    EXPECT_EQ(changes.Previous(sweNow)->Treasury, 10);
    sweNow.Marked = true;  // marking a country keeps what is known of it
    ASSERT_NE(changes.Previous(sweNow), nullptr);
    EXPECT_EQ(changes.Previous(nor)->Treasury, 5);
    EXPECT_TRUE(changes.Appeared(engNow));
    EXPECT_FALSE(changes.Appeared(nor));
    ASSERT_EQ(changes.Disappeared().size(), 1u);
    EXPECT_EQ(changes.Disappeared()[0].Tag, "DAN");

    // Clear returns to the state before the first Compare, so even NOR, known a moment ago, has no
    // earlier record.
    changes.Clear();
    EXPECT_FALSE(changes.Known());
    EXPECT_EQ(changes.Previous(nor), nullptr);
    EXPECT_TRUE(changes.Disappeared().empty());
}

TEST(TableChangesTest, TwoRecordsOfOneTagAreMatchedInTheirOrder) {
    TableChanges changes;
    const TCountryRec first = Country("REB", 1), second = Country("REB", 2);
    const TCountryRec firstNow = Country("REB", 11);
    // The new list holds a single REB: it takes the first old record, with treasury 1, and the
    // second is left over and counts as gone.
    changes.Compare(ListOf({first, second}), ListOf({firstNow}));
    ASSERT_NE(changes.Previous(firstNow), nullptr);
    EXPECT_EQ(changes.Previous(firstNow)->Treasury, 1);
    ASSERT_EQ(changes.Disappeared().size(), 1u);
    EXPECT_EQ(changes.Disappeared()[0].Treasury, 2);
}

TEST(SortByChangeTest, MarkedFirstThenTheChangeThenTheOrderAndNewCountriesLast) {
    TableChanges changes;
    const auto previous = ListOf({Country("AAA", 10), Country("BBB", 10), Country("CCC", 10),
                                  Country("DDD", 10), Country("EEE", 10)});
    TCountryRec eee = Country("EEE", 50);
    eee.Marked = true;
    // The changes from 10 are +30 for BBB, -6 for CCC, none for DDD and +40 for the marked EEE.
    // AAA's 10.2 still shows as 10, so it ties with DDD. NEW has no earlier figure.
    auto current = ListOf({Country("AAA", 10.2), Country("BBB", 40), Country("CCC", 4),
                           Country("DDD", 10), eee, Country("NEW", 99)});
    changes.Compare(previous, current);
    order::SortOrder order;  // by tag: ties stand in tag order
    const int treasury = ColumnIndex(Column::Treasury);

    SortByChange(current, order, changes, treasury, true);
    EXPECT_EQ(TagsOf(current),
              (std::vector<std::string>{"*EEE", "BBB", "AAA", "DDD", "CCC", "NEW"}));
    // Reversing the direction swaps BBB and CCC but leaves AAA before DDD, which proves the tie:
    // had the hidden 0.2 counted, DDD would come first here. EEE keeps the front by its mark, and
    // NEW the end, in both directions.
    SortByChange(current, order, changes, treasury, false);
    EXPECT_EQ(TagsOf(current),
              (std::vector<std::string>{"*EEE", "CCC", "AAA", "DDD", "BBB", "NEW"}));
    // Tag already leads the order, so promoting it again turns its direction, and the tied pair
    // becomes DDD, AAA.
    order.PromoteSortKey(2);  // tag, descending
    SortByChange(current, order, changes, treasury, false);
    EXPECT_EQ(TagsOf(current),
              (std::vector<std::string>{"*EEE", "CCC", "DDD", "AAA", "BBB", "NEW"}));
}

// Sixty countries, more than the few below which an unstable sort happens to keep equal ones in
// place: those whose change is the same stay in the order the sort order gave them.
TEST(SortByChangeTest, CountriesOfEqualChangeKeepTheOrdersOrder) {
    std::vector<TCountryRec> before, now;
    for (int i = 0; i < 60; ++i) {
        // The tags rise with i and do not repeat: AAX for 0, BAX for 26, CHX for 59. The casts are
        // needed because braces do not allow narrowing an int to a char.
        std::string tag = {static_cast<char>('A' + i / 26), static_cast<char>('A' + i % 26), 'X'};
        before.push_back(Country(tag, 100));
        // Every seventh gains 5; the rest stay as they were.
        now.push_back(Country(tag, i % 7 == 3 ? 105 : 100));
    }
    std::vector<TCountryRec> shuffled = now;
    // In reverse tag order, so a sort that merely left equal changes where it found them would
    // fail.
    std::reverse(shuffled.begin(), shuffled.end());
    auto current = ListOf(shuffled);
    TableChanges changes;
    changes.Compare(ListOf(before), ListOf(now));
    SortByChange(current, order::SortOrder(), changes, ColumnIndex(Column::Treasury), true);

    std::vector<std::string> expected;
    // The first pass takes the nine countries at 105 (i = 3, 10 and so on to 59), the second the
    // 51 unchanged ones, each in the tag order of now.
    for (int gained = 1; gained >= 0; --gained) {
        for (const TCountryRec& rec : now) {
            if ((rec.Treasury > 100) == (gained == 1)) expected.push_back(rec.Tag);
        }
    }
    EXPECT_EQ(TagsOf(current), expected);
}

TEST(ChangeSortTest, OrdersByTheChosenChangeUntilItEndsAndTellsTheHeaderWhichColumnLeads) {
    TableChanges changes;
    const auto previous = ListOf({Country("AAA", 10), Country("BBB", 10), Country("CCC", 10)});
    auto current = ListOf({Country("AAA", 10), Country("BBB", 40), Country("CCC", 4)});
    changes.Compare(previous, current);
    order::SortOrder order;
    order.PromoteSortKey(2);  // tag, descending
    const int treasury = ColumnIndex(Column::Treasury);

    ChangeSort sort;
    // Nothing is chosen yet, so the sort order alone applies, and LeadingKey gives its key,
    // negative because it is descending.
    sort.Sort(current, order, changes);
    EXPECT_EQ(TagsOf(current), (std::vector<std::string>{"CCC", "BBB", "AAA"}));
    EXPECT_EQ(sort.LeadingKey(order), -2);
    sort.Choose(treasury, true);
    sort.Sort(current, order, changes);
    // BBB gained 30, AAA nothing, and CCC lost 6. LeadingKey then gives the treasury's key by the
    // same sign rule: negative for the largest change first, positive for the smallest.
    EXPECT_EQ(TagsOf(current), (std::vector<std::string>{"BBB", "AAA", "CCC"}));
    EXPECT_EQ(sort.LeadingKey(order), -save::SortKeyOf(treasury));
    sort.Choose(treasury, false);
    EXPECT_EQ(sort.LeadingKey(order), save::SortKeyOf(treasury));
    // The tag is no figure: choosing it ends the sort by change.
    sort.Choose(ColumnIndex(Column::Tag), true);
    EXPECT_FALSE(sort.Active());
    // The sort by change left the order object as it was, so its descending tag order applies
    // again.
    sort.Sort(current, order, changes);
    EXPECT_EQ(TagsOf(current), (std::vector<std::string>{"CCC", "BBB", "AAA"}));
}

}  // namespace
}  // namespace tovix::table

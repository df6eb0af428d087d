// SPDX-License-Identifier: GPL-3.0-or-later
#include "order/sortorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <vector>

namespace tovix::order {
namespace {

using Keys = SortOrder::KeyArray;

// The steps share one SortOrder, so each expected row builds on the row above and the steps cannot
// be reordered. A key that is not directly behind the mark moves there and keeps its sign; only a
// key already there is reversed. So the second 4 gives -4, and after 5 has moved in front, the
// next 4 brings -4 back without turning it. Keys 1, 0 and 13 change nothing, which keeps the mark
// first.
TEST(SortOrder, PromotionMovesAKeyBehindTheMarkOrReversesIt) {
    SortOrder order;
    EXPECT_EQ(order.Keys(), (Keys{-1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    struct Step {
        int key;
        Keys after;
    } const steps[] = {
        {4, {-1, 4, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12}},
        {4, {-1, -4, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12}},
        {5, {-1, 5, -4, 2, 3, 6, 7, 8, 9, 10, 11, 12}},
        {4, {-1, -4, 5, 2, 3, 6, 7, 8, 9, 10, 11, 12}},
        {12, {-1, 12, -4, 5, 2, 3, 6, 7, 8, 9, 10, 11}},
        {1, {-1, 12, -4, 5, 2, 3, 6, 7, 8, 9, 10, 11}},
        {0, {-1, 12, -4, 5, 2, 3, 6, 7, 8, 9, 10, 11}},
        {13, {-1, 12, -4, 5, 2, 3, 6, 7, 8, 9, 10, 11}},
    };
    for (const Step& s : steps) {
        order.PromoteSortKey(s.key);
        EXPECT_EQ(order.Keys(), s.after) << "after promoting " << s.key;
    }
}

// The defaults let a test name only the fields its keys read; all other fields tie.
save::TCountryRec Rec(std::string tag, bool marked = false, std::int32_t badboy = 0,
                      double treasury = 0, std::string name = "") {
    save::TCountryRec r;
    r.Tag = std::move(tag);
    r.Marked = marked;
    r.BadBoy = badboy;
    r.Treasury = treasury;
    r.Name = std::move(name);
    return r;
}

std::vector<std::string> Tags(const save::CountryList& list) {
    std::vector<std::string> tags;
    for (const auto& r : list.Records()) tags.push_back(r.Tag);
    return tags;
}

// The same list is sorted again after each promotion. The marked ABC and DAN stay on top
// throughout, but are ordered between themselves by the same keys as the rest.
TEST(SortCountries, MarkedFirstThenTheOtherLevels) {
    save::CountryList list;
    for (auto r :
         {Rec("swe", false, 5, 10), Rec("SWE", false, 1, -3), Rec("DAN", true, 9, 0),
          Rec("\xC5LA", false, 5, 7), Rec("ABC", true, 2, 100), Rec("ENG", false, -2, 0)}) {
        list.Append(r);
    }
    SortOrder order;
    SortCountries(list, order);
    // Bytes compare unsigned: upper case before lower case, 0xC5 after all ASCII.
    EXPECT_EQ(Tags(list), (std::vector<std::string>{"ABC", "DAN", "ENG", "SWE", "swe", "\xC5LA"}));

    order.PromoteSortKey(4);  // BB ascending, ties by tag
    SortCountries(list, order);
    EXPECT_EQ(Tags(list), (std::vector<std::string>{"ABC", "DAN", "ENG", "SWE", "swe", "\xC5LA"}));
    // The second promotion of 4 reverses only that key. DAN (9) now precedes ABC (2), while "swe"
    // and "\xC5LA", both with 5, still stand in ascending tag order.
    order.PromoteSortKey(4);  // BB descending
    SortCountries(list, order);
    EXPECT_EQ(Tags(list), (std::vector<std::string>{"DAN", "ABC", "swe", "\xC5LA", "SWE", "ENG"}));
    // Treasury now decides before BB: -3, 0, 7, 10 for the unmarked countries, and 0 before 100
    // for the marked ones.
    order.PromoteSortKey(5);  // treasury ascending, negatives first
    SortCountries(list, order);
    EXPECT_EQ(Tags(list), (std::vector<std::string>{"DAN", "ABC", "SWE", "ENG", "\xC5LA", "swe"}));
}

// The quick sort of summaries must leave the records exactly where a sort of the records
// themselves by CompareCountries leaves them, ties included. The values are drawn from small sets
// full of ties and edges: both zeros, the ends of the ranges, texts that share their first
// seven bytes or more, bytes above 127. Major, which no key reads, shows where tied records went.
TEST(SortCountries, LeavesTheRecordsWhereASortOfTheRecordsThemselvesWould) {
    const char* const texts[] = {"",         "A",        "ABC",         "abc",    "ABCDEFG",
                                 "ABCDEFGH", "ABCDEFGI", "ABCDEFG\xFF", "\xC4XY", "\xFF"};
    const double reals[] = {-0.0, 0.0, 0.1, -0.1, 1e300, -1e300, 5e-324, -5e-324, 2.5, 2.5};
    // The lowest value is written as a subtraction because 2147483648 does not fit a 32-bit int,
    // so its negation would have a wider type.
    const std::int32_t ints[] = {0, 1, -1, 2147483647, -2147483647 - 1, 7};
    // The fixed seed makes each run draw the same records, so a round number in a failure message
    // can be reproduced. Adding or moving a draw changes all that follow.
    std::mt19937 rng(20261215);
    const auto pick = [&rng](const auto& values) { return values[rng() % std::size(values)]; };
    for (int round = 0; round < 300; ++round) {
        SortOrder order;
        // Up to five promotions of keys 2 to 12. A key drawn twice in a row turns descending, so
        // both directions occur.
        for (int p = static_cast<int>(rng() % 6); p > 0; --p) {
            order.PromoteSortKey(static_cast<int>(2 + rng() % 11));
        }
        // From 0 to 199 records, so empty and one-record lists can come up too.
        std::vector<save::TCountryRec> records(rng() % 200);
        for (save::TCountryRec& r : records) {
            r.Marked = rng() % 3 == 0;
            r.Tag = pick(texts);
            r.Name = pick(texts);
            r.BadBoy = pick(ints);
            r.Treasury = pick(reals);
            r.Income = pick(reals);
            r.Inflation = pick(reals);
            r.Land = pick(ints);
            r.Naval = pick(ints);
            r.Stability = pick(ints);
            r.Trade = pick(ints);
            r.Infra = pick(ints);
            r.Major = rng() % 2 == 0;
        }
        std::vector<save::TCountryRec> expected = records;
        // std::sort promises no order for ties, so where they land depends on the algorithm and
        // the starting order. SortCountries must therefore match its moves, not just its ordering:
        // a stable sort there could fail this test.
        std::sort(expected.begin(), expected.end(),
                  [&](const auto& a, const auto& b) { return order.CompareCountries(a, b) < 0; });
        save::CountryList list;
        // The list gets the records in the order they were drawn, the same start the expected copy
        // had; another start could place ties differently.
        list.Records() = records;
        SortCountries(list, order);
        ASSERT_EQ(list.Records(), expected) << "round " << round;
    }
}

// The unnamed record has the higher tag, ZZZ, so -1 can come only from the name. A negative key
// turns the result round.
TEST(CompareByKey, EmptyNameSortsFirstAndDirectionFollowsTheSign) {
    const auto named = Rec("AAA", false, 0, 0, "Albion");
    const auto unnamed = Rec("ZZZ");
    EXPECT_EQ(CompareByKey(unnamed, named, 3), -1);
    EXPECT_EQ(CompareByKey(unnamed, named, -3), 1);
    EXPECT_EQ(CompareByKey(named, named, 3), 0);
    EXPECT_EQ(SortOrder().CompareCountries(named, named), 0);
    // A marked record counts as greater under key 1, although its tag "A" is the lower one. That
    // is why the sort order holds -1: the negative key puts marked countries first.
    EXPECT_EQ(CompareByKey(Rec("A", true), Rec("B", false), 1), 1);
}

}  // namespace
}  // namespace tovix::order

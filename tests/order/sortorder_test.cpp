#include "order/sortorder.h"

#include <gtest/gtest.h>

#include <vector>

namespace tovix::order {
namespace {

using Keys = SortOrder::Keys;

TEST(SortOrder, PromotionMovesAKeyBehindTheMarkOrReversesIt) {
    SortOrder order;
    EXPECT_EQ(order.keys(), (Keys{-1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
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
        EXPECT_EQ(order.keys(), s.after) << "after promoting " << s.key;
    }
}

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
    order.PromoteSortKey(4);  // BB descending
    SortCountries(list, order);
    EXPECT_EQ(Tags(list), (std::vector<std::string>{"DAN", "ABC", "swe", "\xC5LA", "SWE", "ENG"}));
    order.PromoteSortKey(5);  // treasury ascending, negatives first
    SortCountries(list, order);
    EXPECT_EQ(Tags(list), (std::vector<std::string>{"DAN", "ABC", "SWE", "ENG", "\xC5LA", "swe"}));
}

TEST(CompareByKey, EmptyNameSortsFirstAndDirectionFollowsTheSign) {
    const auto named = Rec("AAA", false, 0, 0, "Albion");
    const auto unnamed = Rec("ZZZ");
    EXPECT_EQ(CompareByKey(unnamed, named, 3), -1);
    EXPECT_EQ(CompareByKey(unnamed, named, -3), 1);
    EXPECT_EQ(CompareByKey(named, named, 3), 0);
    EXPECT_EQ(SortOrder().CompareCountries(named, named), 0);
    EXPECT_EQ(CompareByKey(Rec("A", true), Rec("B", false), 1), 1);
}

}  // namespace
}  // namespace tovix::order

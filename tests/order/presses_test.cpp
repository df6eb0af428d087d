// SPDX-License-Identifier: GPL-3.0-or-later
#include "order/presses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/throwmsg.h"

namespace tovix::order {
namespace {

class PressTest : public ::testing::Test {
protected:
    PressTest() {
        for (const auto& [tag, badboy] :
             std::vector<std::pair<std::string, int>>{{"SWE", 5}, {"DAN", 9}, {"NOR", 1}}) {
            save::TCountryRec rec;
            rec.Tag = tag;
            rec.BadBoy = badboy;
            countries.Append(rec);
        }
        SortCountries(countries, order);
    }
    bool Press(int col, int row) { return PressCell(col, row, countries, order, marked); }
    std::vector<std::string> Order() const {
        std::vector<std::string> tags;
        for (const auto& r : countries.Records()) tags.push_back((r.Marked ? "*" : "") + r.Tag);
        return tags;
    }

    save::CountryList countries;
    SortOrder order;
    MarkedTags marked;
};

using Tags = std::vector<std::string>;

TEST_F(PressTest, HeaderPressesSortAndASecondPressReverses) {
    EXPECT_TRUE(Press(3, 0));  // "BB"
    EXPECT_EQ(Order(), (Tags{"NOR", "SWE", "DAN"}));
    EXPECT_TRUE(Press(3, 0));
    EXPECT_EQ(Order(), (Tags{"DAN", "SWE", "NOR"}));
    // The mark column's header changes no order, but the grid is still refilled.
    const auto keys = order.Keys();
    EXPECT_TRUE(Press(0, 0));
    EXPECT_EQ(order.Keys(), keys);
}

TEST_F(PressTest, MarkCellTogglesTheMarkAndTheTagTogether) {
    ASSERT_EQ(Order(), (Tags{"DAN", "NOR", "SWE"}));
    EXPECT_TRUE(Press(0, 3));  // SWE
    EXPECT_EQ(Order(), (Tags{"*SWE", "DAN", "NOR"}));
    EXPECT_TRUE(marked.Contains("swe"));
    EXPECT_TRUE(Press(0, 1));  // SWE again, now on top
    EXPECT_EQ(Order(), (Tags{"DAN", "NOR", "SWE"}));
    EXPECT_EQ(marked.Count(), 0u);
}

TEST_F(PressTest, OtherPressesChangeNothing) {
    const Tags before = Order();
    for (const auto& [col, row] : std::vector<std::pair<int, int>>{{1, 1}, {5, 2}, {-1, -1}}) {
        EXPECT_FALSE(Press(col, row)) << col << "," << row;
    }
    EXPECT_EQ(Order(), before);
    EXPECT_EQ(marked.Count(), 0u);
    // A mark cell without a record behind it.
    EXPECT_THROW_MSG(Press(0, 4), "List index out of bounds (3)");
    EXPECT_EQ(Order(), before);
}

TEST_F(PressTest, TwoRecordsOfOneTagShareTheMarkOnlyFromTheNextScan) {
    save::TCountryRec twin;
    twin.Tag = "swe";
    twin.BadBoy = 2;
    countries.Append(twin);
    SortCountries(countries, order);
    ASSERT_EQ(Order(), (Tags{"DAN", "NOR", "SWE", "swe"}));
    Press(0, 3);  // marks SWE and adds the tag
    EXPECT_EQ(Order(), (Tags{"*SWE", "DAN", "NOR", "swe"}));
    Press(0, 4);  // marks swe: the tag is already listed, nothing is added
    EXPECT_EQ(marked.Count(), 1u);
    Press(0, 1);  // unmarks SWE and removes the tag; swe stays marked until the next scan
    EXPECT_EQ(Order(), (Tags{"*swe", "DAN", "NOR", "SWE"}));
    EXPECT_EQ(marked.Count(), 0u);
}

TEST_F(PressTest, ADoubleClickOnAMarkCellMarksAndUnmarksTheSameCountry) {
    GridPresses presses;
    const auto press = [&](int col, int row, bool second) {
        return presses.Press(col, row, second, countries, order, marked);
    };
    // NOR stands in row 2; the first press moves it to the top, the second follows it there.
    EXPECT_TRUE(press(0, 2, false));
    EXPECT_EQ(Order(), (Tags{"*NOR", "DAN", "SWE"}));
    EXPECT_TRUE(press(0, 2, true));
    EXPECT_EQ(Order(), (Tags{"DAN", "NOR", "SWE"}));
    EXPECT_EQ(marked.Count(), 0u);

    // Without a toggle before it (a header press, or a table replaced since), the second press
    // acts on the cell under it.
    press(3, 0, false);
    EXPECT_EQ(Order(), (Tags{"NOR", "SWE", "DAN"}));
    EXPECT_TRUE(press(0, 3, true));
    EXPECT_EQ(Order(), (Tags{"*DAN", "NOR", "SWE"}));
    presses.Reset();
    EXPECT_TRUE(press(0, 3, true));
    EXPECT_EQ(Order(), (Tags{"*SWE", "*DAN", "NOR"}));
}

}  // namespace
}  // namespace tovix::order

// SPDX-License-Identifier: GPL-3.0-or-later
#include "order/markedtags.h"

#include <gtest/gtest.h>

namespace tovix::order {
namespace {

TEST(MarkedTags, KeepsMarkingOrderWithoutCaseDuplicates) {
    MarkedTags tags;
    tags.Add("SWE");
    tags.Add("dan");
    tags.Add("swe");  // already there without regard to case
    ASSERT_EQ(tags.Count(), 2u);
    EXPECT_EQ(tags.Tag(0), "SWE");
    EXPECT_EQ(tags.Tag(1), "dan");
    EXPECT_TRUE(tags.Contains("DAN"));
    EXPECT_EQ(tags.IndexOf("Dan"), 1);
    tags.Remove("sWe");
    EXPECT_FALSE(tags.Contains("SWE"));
    EXPECT_EQ(tags.Tag(0), "dan");
    tags.Remove("NOR");  // absent: nothing happens
    EXPECT_EQ(tags.Count(), 1u);
}

}  // namespace
}  // namespace tovix::order

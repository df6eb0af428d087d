// SPDX-License-Identifier: GPL-3.0-or-later
#include "save/gamedate.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tovix::save {
namespace {

// The header's date as HeaderDate reads it from a whole text, "none" when it finds none.
std::string DateOf(const std::string& text) {
    const std::optional<GameDate> date = HeaderDate(text);
    return date ? GameDateText(*date) : "none";
}

std::string Header(const std::string& inside) {
    return "header = {\r\n" + inside +
           "\r\n}\r\nglobaldata = {\r\n\tstartdate = { year = 1419 "
           "month = january day = 1 }\r\n}\r\n";
}

TEST(HeaderDate, ReadsTheDateBlockOfTheHeader) {
    struct Case {
        std::string text, want;
    } cases[] = {
        {Header("\tversion = 103\r\n\tdate = { year = 1647 month = march day = 2 }"), "1647-03-02"},
        // Any order, the month's number, its name in capitals, quoted, without blanks.
        {Header("date = { day = 2 month = 3 year = 1647 }"), "1647-03-02"},
        {Header("date = { year = 1647 month = MARCH day = 2 }"), "1647-03-02"},
        {Header("date={year=1647 month=\"march\" day=2}"), "1647-03-02"},
        {"header = {\ndate = { year = 1647 month = march day = 2 }\n}\n", "1647-03-02"},
        // Day 0 is the first; the last days of the months; a year of three digits.
        {Header("date = { year = 1647 month = march day = 0 }"), "1647-03-01"},
        {Header("date = { year = 1647 month = february day = 29 }"), "1647-02-29"},
        {Header("date = { year = 1647 month = december day = 31 }"), "1647-12-31"},
        {Header("date = { year = 999 month = 1 day = 1 }"), "0999-01-01"},
        // A block nested before it is passed over; one nested deeper, a comment and a quoted
        // text that say "date" are not the header's date.
        {Header("sub = { a = { b = 1 } }\r\ndate = { year = 1700 month = july day = 4 }"),
         "1700-07-04"},
        {Header("sub = { date = { year = 1500 month = 1 day = 1 } }"), "none"},
        {Header("# date = { year = 1500 month = 1 day = 1 }\r\ndate = { year = 1600 month = 2 "
                "day = 3 }"),
         "1600-02-03"},
        {Header("player = \"date = { year = 1500 month = 1 day = 1 }\""), "none"},
        // Only the header counts: not a later block, not "startdate".
        {Header("version = 103"), "none"},
        {Header("") + "date = { year = 1500 month = 1 day = 1 }\r\n", "none"},
        {"header = {\r\n\tstartdate = { year = 1419 month = january day = 1 }\r\n}\r\n", "none"},
        // No day of the calendar.
        {Header("date = { year = 1647 month = 13 day = 2 }"), "none"},
        {Header("date = { year = 1647 month = marchy day = 2 }"), "none"},
        {Header("date = { year = 1647 month = april day = 31 }"), "none"},
        {Header("date = { year = 1647 month = february day = 30 }"), "none"},
        {Header("date = { year = 1647 month = march day = -2 }"), "none"},
        {Header("date = { year = 0 month = march day = 2 }"), "none"},
        {Header("date = { month = march day = 2 }"), "none"},
        {Header("date = { year = 1647 day = 2 }"), "none"},
        {Header("date = { year = { 1647 } month = march day = 2 }"), "none"},
        {Header("date = { year 1647 month = march day = 2 }"), "none"},
        // Not a save, or a header or date block that never ends.
        {"head = {\r\ndate = { year = 1647 month = march day = 2 }\r\n}\r\n", "none"},
        {"header = {\r\ndate = { year = 1647 month = march day = 2", "none"},
        {"header = {", "none"},
        {"", "none"},
    };
    for (const Case& c : cases) EXPECT_EQ(DateOf(c.text), c.want) << c.text;
}

TEST(HeaderDate, LooksNoFurtherThanItsLimit) {
    const std::string date = "date = { year = 1647 month = march day = 2 }";
    const std::string before(kHeaderDateLookLimit - 100, ' ');
    EXPECT_EQ(DateOf(Header(before.substr(0, before.size() - 100) + date)), "1647-03-02");
    EXPECT_EQ(DateOf(Header(before + std::string(200, ' ') + date)), "none");
}

TEST(HeaderDate, OrdersByDay) {
    EXPECT_LT((GameDate{1647, 3, 2}), (GameDate{1647, 3, 3}));
    EXPECT_LT((GameDate{1647, 3, 31}), (GameDate{1647, 4, 1}));
    EXPECT_LT((GameDate{1646, 12, 31}), (GameDate{1647, 1, 1}));
}

}  // namespace
}  // namespace tovix::save

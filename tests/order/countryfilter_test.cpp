// SPDX-License-Identifier: GPL-3.0-or-later
#include "order/countryfilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovix::order {
namespace {

// Builds a record with just the fields these tests vary. Tag and name are raw bytes, so an
// accented letter is passed as its Windows-1252 code.
save::TCountryRec Country(std::string tag, std::string name, bool marked = false) {
    save::TCountryRec rec;
    rec.Tag = std::move(tag);
    rec.Name = std::move(name);
    rec.Marked = marked;
    return rec;
}

// Runs the filter over five fixed countries and returns the tags it lets through, in this order.
// NOR is the one marked record and XYZ the one without a name, so an expected list tells a match
// by text from a pass by mark.
std::vector<std::string> Shown(const CountryFilter& filter) {
    std::vector<std::string> tags;
    for (const auto& rec :
         {Country("SWE", "Sweden"), Country("DAN", "Denmark"), Country("NOR", "Norway", true),
          Country("ENG", "England"), Country("XYZ", "")}) {
        if (filter.Shows(rec)) tags.push_back(rec.Tag);
    }
    return tags;
}

using Tags = std::vector<std::string>;

// One filter goes through all the steps, so each step also checks that the one before leaves
// nothing behind: "q" shows just NOR, and the empty text after it shows all five again.
TEST(CountryFilterTest, KeepsTagsAndNamesContainingTheTextAndEveryMarkedCountry) {
    CountryFilter filter;
    EXPECT_FALSE(filter.Active());
    EXPECT_EQ(Shown(filter), (Tags{"SWE", "DAN", "NOR", "ENG", "XYZ"}));
    // The text may stand anywhere in the tag or the name. "dan" finds DAN by its tag alone, as
    // "Denmark" does not contain it, and "mark" finds the same country by its name alone.
    const std::vector<std::pair<std::string, Tags>> cases = {
        {"en", {"SWE", "DAN", "NOR", "ENG"}},  // names and a tag, any case; NOR is marked
        {"EN", {"SWE", "DAN", "NOR", "ENG"}},
        {"dan", {"DAN", "NOR"}},   // the tag
        {"mark", {"DAN", "NOR"}},  // inside a name
        {"xy", {"NOR", "XYZ"}},    // a country without a name, by its tag
        {"q", {"NOR"}},            // nothing but the marked country
        {"", {"SWE", "DAN", "NOR", "ENG", "XYZ"}},
    };
    for (const auto& [text, shown] : cases) {
        filter.SetText(text);
        EXPECT_EQ(filter.Active(), !text.empty()) << text;
        EXPECT_EQ(Shown(filter), shown) << text;
    }
    // Unlike the empty text, which leaves the filter inactive, this state is active and matches no
    // text, so only the mark lets a country through until Clear.
    filter.SetUnmatchable();
    EXPECT_TRUE(filter.Active());
    EXPECT_EQ(Shown(filter), (Tags{"NOR"}));
    filter.Clear();
    EXPECT_EQ(Shown(filter).size(), 5u);
}

// No country here is marked, so every hit comes from the text. The names are split into adjacent
// literals because a hex escape takes in every hex digit after it: the "b" of "burg" would
// otherwise become part of \xF6.
TEST(CountryFilterTest, IgnoresAccentsOnBothSides) {
    // Windows-1252 names: Böburg, Bormark, Æbeltoft, Straße, Þórshöfn, Ÿsselmonde, Œland.
    const std::vector<save::TCountryRec> countries = {Country("BOB",
                                                              "B\xF6"
                                                              "burg"),
                                                      Country("BOR", "Bormark"),
                                                      Country("AEB",
                                                              "\xC6"
                                                              "beltoft"),
                                                      Country("STR",
                                                              "Stra\xDF"
                                                              "e"),
                                                      Country("THO",
                                                              "\xDE\xF3rsh\xF6"
                                                              "fn"),
                                                      Country("YSS", "\x9Fsselmonde"),
                                                      Country("OEL",
                                                              "\x8C"
                                                              "land")};
    // One letter may fold to two: "aebel" is longer than the tag AEB, so it can match only if the
    // name's first byte, 0xC6, becomes "ae". The multiplication sign, 0xD7, lies between accented
    // capitals in Windows-1252, so folding by a plain range of codes would wrongly take it in.
    const std::vector<std::pair<std::string, Tags>> cases = {
        {"bo", {"BOB", "BOR"}},
        {"b\xF6", {"BOB", "BOR"}},  // bö
        {"B\xD6", {"BOB", "BOR"}},  // BÖ
        {"aebel", {"AEB"}},
        {"\xE6"
         "b",
         {"AEB"}},  // æb
        {"strass", {"STR"}},
        {"thorsho", {"THO"}},
        {"yss", {"YSS"}},
        {"oel", {"OEL"}},
        {"\xD7", {}},  // the multiplication sign is no letter
    };
    CountryFilter filter;
    for (const auto& [text, expected] : cases) {
        filter.SetText(text);
        Tags shown;
        for (const auto& rec : countries) {
            if (filter.Shows(rec)) shown.push_back(rec.Tag);
        }
        EXPECT_EQ(shown, expected) << text;
    }
}

// Folds like the window's case folding: "ß" and "SS" match.
class SharpSFold final : public save::CaseFold {
public:
    // The result can be longer than the input, as one 0xDF byte becomes two letters. Only A to Z
    // are lowered; other bytes, accented capitals included, stay as they are.
    std::string Fold(std::string_view text) const override {
        std::string folded;
        for (const char c : text) {
            if (c == '\xDF') {
                folded += "ss";
            } else {
                folded += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            }
        }
        return folded;
    }
};

// "STRASSB" folds to "strassb", which is found in "strassburg" but not in "strasbourg" with its
// single "s". The fold is declared before the filter and so outlives it.
TEST(CountryFilterTest, UsesTheFoldingItIsGiven) {
    const SharpSFold fold;
    CountryFilter filter(fold);
    filter.SetText("STRASSB");
    EXPECT_TRUE(filter.Shows(Country("STR",
                                     "Stra\xDF"
                                     "burg")));
    EXPECT_FALSE(filter.Shows(Country("STR", "Strasbourg")));
}

}  // namespace
}  // namespace tovix::order

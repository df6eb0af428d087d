// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "support/files.h"
#include "table/celltext.h"
#include "table/columns.h"
#include "tovix-table/options.h"
#include "version.h"

namespace tovix::command {
namespace {

std::string ManPage() {
    return testing::ReadBytes(TOVIX_MANPAGE);
}

// The section of the page that starts with the line `heading`, up to the next section.
std::string Section(const std::string& page, const std::string& heading) {
    const auto start = page.find(heading + "\n");
    if (start == std::string::npos) return {};
    return page.substr(start, page.find("\n.SH", start + 1) - start);
}

// The lines that head the items of a section: the ones right after a ".TP".
std::string ItemHeads(const std::string& section) {
    std::string heads;
    for (auto at = section.find(".TP\n"); at != std::string::npos;
         at = section.find(".TP\n", at + 1)) {
        const auto line = at + 4;
        heads += section.substr(line, section.find('\n', line) - line) + "\n";
    }
    return heads;
}

TEST(ManPageTest, DescribesEveryOptionOfTheHelpText) {
    const std::string page = ManPage();
    ASSERT_FALSE(page.empty()) << "cannot read " << TOVIX_MANPAGE;
    const std::string heads = ItemHeads(Section(page, ".SH OPTIONS"));
    const std::string usage = UsageText();
    const std::regex option(R"((^|\s)(--?[a-z0-9][a-z0-9-]*))");
    int count = 0;
    for (std::sregex_iterator it(usage.begin(), usage.end(), option), end; it != end; ++it) {
        const std::string name = (*it)[2];
        ++count;
        // roff writes the option's hyphens as "\-"; the name stands as a word of its own.
        std::string roff;
        for (char c : name) roff += c == '-' ? std::string(R"(\\-)") : std::string(1, c);
        const std::regex head("(^|[\\s\"])" + roff + "($|[\\s\",])");
        EXPECT_TRUE(std::regex_search(heads, head))
            << name << " is in --help but heads no item under OPTIONS in the manual page";
    }
    EXPECT_GE(count, 8);
}

TEST(ManPageTest, NamesTheProgramsVersion) {
    const std::string page = ManPage();
    const auto th = page.find("\n.TH ");
    ASSERT_NE(th, std::string::npos);
    const std::string line = page.substr(th + 1, page.find('\n', th + 1) - th - 1);
    EXPECT_NE(line.find(std::string("\"Tovix ") + kVersion + "\""), std::string::npos) << line;
}

TEST(ManPageTest, ListsEveryExitStatusOfTheHelpText) {
    const std::string page = ManPage();
    const std::string statuses = ItemHeads(Section(page, ".SH EXIT STATUS"));
    const std::string usage = UsageText();
    const std::string help = usage.substr(usage.find("Exit status:"));
    const std::regex status(R"((\d+) [a-z])");
    int count = 0;
    for (std::sregex_iterator it(help.begin(), help.end(), status), end; it != end; ++it) {
        ++count;
        EXPECT_NE(statuses.find(".B " + std::string((*it)[1]) + "\n"), std::string::npos)
            << "exit status " << (*it)[1] << " is in --help but not in the manual page";
    }
    EXPECT_GE(count, 4);
}

// The columns' headers from `from` on, up to `to` (the last when -1).
std::vector<std::string> Headers(int from, int to = -1) {
    std::vector<std::string> headers;
    for (int col = from; col <= (to < 0 ? kColumnCount - 1 : to); ++col) {
        headers.emplace_back(HeaderText(col));
    }
    return headers;
}

int FirstFigure() {
    int col = 0;
    while (!IsFigureColumn(col)) ++col;
    return col;
}

int LastFigure() {
    int col = kColumnCount - 1;
    while (!IsFigureColumn(col)) --col;
    return col;
}

// The text from `start` up to the next `end`, both included; empty when `start` is missing.
std::string Between(const std::string& text, const std::string& start, const std::string& end) {
    const auto from = text.find(start);
    if (from == std::string::npos) return {};
    const auto to = text.find(end, from + start.size());
    return text.substr(from, to == std::string::npos ? std::string::npos : to + end.size() - from);
}

// The words of `words` that `text` lacks as words of their own in this order (each after the
// one before it).
std::vector<std::string> NotInOrder(const std::string& text,
                                    const std::vector<std::string>& words) {
    std::vector<std::string> missing;
    std::size_t at = 0;
    for (const std::string& word : words) {
        const std::regex whole("(^|[^A-Za-z_])" + word + "($|[^A-Za-z_])");
        std::smatch match;
        const std::string rest = text.substr(at);
        if (!std::regex_search(rest, match, whole)) {
            missing.push_back(word);
            continue;
        }
        at += static_cast<std::size_t>(match.position(0) + match.length(0)) - 1;
    }
    return missing;
}

using Words = std::vector<std::string>;

// Every list of the columns in the manual page agrees with the column table: a column added to
// the table and left out of the page fails here.
TEST(ManPageTest, ListsTheColumnsOfTheTable) {
    const std::string page = ManPage();
    ASSERT_FALSE(page.empty()) << "cannot read " << TOVIX_MANPAGE;
    const std::string last = std::to_string(kColumnCount - 1);
    const std::string first = std::to_string(FirstFigure());

    const std::string description = Section(page, ".SH DESCRIPTION");
    EXPECT_EQ(NotInOrder(description, Headers(1)), Words{}) << "in DESCRIPTION";

    const std::string sort = Between(page, ".BI \\-\\-sort", ".TP");
    EXPECT_NE(sort.find("from 0 to " + last + ","), std::string::npos) << sort;
    EXPECT_NE(sort.find("(1 to " + last + ")"), std::string::npos) << sort;
    EXPECT_EQ(NotInOrder(sort, Headers(1)), Words{}) << "under --sort";

    const std::string column = Between(page, ".BI \\-\\-column", ".TP");
    EXPECT_NE(column.find("from " + Headers(FirstFigure())[0] + " to " + Headers(LastFigure())[0] +
                          ", or its number " + first + " to " + std::to_string(LastFigure()) + ")"),
              std::string::npos)
        << column;

    // The first table of OUTPUT FORMATS: a row per column, named by its header, then Major.
    const std::string formats = Between(Section(page, ".SH OUTPUT FORMATS"), ".TS\n", ".TE\n");
    Words rows;
    for (std::size_t at = 0, tab; (tab = formats.find('\t', at)) != std::string::npos;
         at = formats.find('\n', tab) + 1) {
        const std::size_t line = formats.rfind('\n', tab) + 1;
        rows.push_back(formats.substr(line, tab - line));
    }
    Words expected = Headers(1);
    expected.insert(expected.begin(), "Marked");
    expected.emplace_back("Major");
    EXPECT_EQ(rows, expected) << "the columns under OUTPUT FORMATS";

    Words keys;
    for (const ColumnFacts& facts : kColumns) keys.emplace_back(facts.key);
    keys.emplace_back("major");
    const std::string json = Between(page, "Every object has the same keys", ".B major");
    EXPECT_EQ(NotInOrder(json, keys), Words{}) << "the JSON keys";

    const std::string history = Section(page, ".SH HISTORY");
    EXPECT_NE(
        history.find("\n" + Headers(FirstFigure())[0] + " ... " + Headers(LastFigure())[0] + "\t"),
        std::string::npos)
        << "the figures under HISTORY";
}

TEST(ManPageTest, ViewersPageNamesEveryColumn) {
    const std::string page = testing::ReadBytes(TOVIX_VIEWER_MANPAGE);
    ASSERT_FALSE(page.empty()) << "cannot read " << TOVIX_VIEWER_MANPAGE;
    EXPECT_EQ(NotInOrder(Section(page, ".SH DESCRIPTION"), Headers(1)), Words{});
}

}  // namespace
}  // namespace tovix::command

// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "support/files.h"
#include "tovix-table/options.h"
#include "version.h"

namespace tovix::table {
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

}  // namespace
}  // namespace tovix::table

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "order/sortorder.h"
#include "save/countryrec.h"
#include "table/columns.h"

namespace tovix::table {

// How a figure moved between two tables, judged by what the cell shows: a figure whose text
// stayed the same has not changed.
enum class Trend { Same, Rise, Fall };

struct FigureChange {
    Trend trend = Trend::Same;
    std::string was, now;  // the cell texts of the previous and the current table
    std::string delta;     // the difference with its sign, in the cell's format: "+100", "-1.25 %"
};

// The figure that `column` shows, as a number.
double FigureOf(const save::TCountryRec& rec, int column);

// How the figure of `column` changed from `was` to `now`, with the cell formats of the table.
// The difference is that of the shown texts, so "was 100, now 101" is "+1" whatever lies
// beyond the shown decimals.
FigureChange ChangeOf(const save::TCountryRec& was, const save::TCountryRec& now, int column,
                      char decimalSymbol);

// "was 1826, now 1926 (+100)"; the empty text for a figure that did not change.
std::string ChangeText(const FigureChange& change);

// What changed between the previous table of a save and the current one. Countries are matched
// by their tag (byte for byte); two records of one tag are matched in the order they stand.
// The comparison is kept in memory only.
class TableChanges {
public:
    TableChanges() = default;
    // It points into its own copy of the previous table.
    TableChanges(const TableChanges&) = delete;
    TableChanges& operator=(const TableChanges&) = delete;

    // Forgets the previous table: nothing is known to have changed.
    void Clear();
    // `previous` is the table that `current` replaces, both in the order the save lists the
    // countries (two records of one tag are matched by their places there).
    void Compare(save::CountryList previous, const save::CountryList& current);

    // True when there was a previous table to compare with.
    bool Known() const { return known_; }
    // The figures that the country of `rec` (a record of the current table, marked or not) had
    // in the previous table; nullptr when nothing is known or the country is new.
    const save::TCountryRec* Previous(const save::TCountryRec& rec) const;
    // True for a country of the current table that the previous one did not have.
    bool Appeared(const save::TCountryRec& rec) const { return known_ && !Previous(rec); }
    // The countries of the previous table that the current one no longer has: in the order
    // the save listed them, or in `order` once SortDisappeared has put them in it.
    const std::vector<save::TCountryRec>& Disappeared() const { return disappeared_; }
    void SortDisappeared(const order::SortOrder& order);

private:
    struct Match {
        save::TCountryRec now;
        const save::TCountryRec* was;  // into previous_, or nullptr for a new country
    };
    bool known_ = false;
    save::CountryList previous_;
    std::unordered_map<std::string, std::vector<Match>> byTag_;
    std::vector<save::TCountryRec> disappeared_;
};

// Sorts the table by the change of `column`'s figure: marked countries first, as always; then
// the countries with something to compare, the largest rise first (or, without `risesFirst`, the
// largest fall), those that did not change between rises and falls; new countries last. Ties
// keep the order that `order` gives.
void SortByChange(save::CountryList& countries, const order::SortOrder& order,
                  const TableChanges& changes, int column, bool risesFirst);

// The viewer's choice of a sort by change: none, or a figure column and a direction. It lasts
// until a header press ends it or a table comes without a previous one to compare.
class ChangeSort {
public:
    bool Active() const { return column_ >= 0; }
    // The figure column whose change orders the table; -1 while none does.
    int Column() const { return column_; }
    bool RisesFirst() const { return risesFirst_; }

    // Orders by the change of `column`, a figure column; any other column ends the choice.
    void Choose(int column, bool risesFirst);
    void End() { column_ = -1; }

    // Sorts `countries` in the order the table shows: by the change while one is chosen,
    // otherwise by `order` alone.
    void Sort(save::CountryList& countries, const order::SortOrder& order,
              const TableChanges& changes) const;
    // The signed sort key of the column that leads the shown order, for the header's chevron:
    // a sort by change descends when the largest rise comes first.
    int LeadingKey(const order::SortOrder& order) const;

private:
    int column_ = -1;
    bool risesFirst_ = true;
};

}  // namespace tovix::table

// SPDX-License-Identifier: GPL-3.0-or-later
#include "tablechanges.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "table/columns.h"
#include "table/celltext.h"

namespace tovix::table {

namespace {

using save::Column;
using save::TCountryRec;

// Decimals of a fixed-point column, or -1 for an integer column.
int DecimalsOf(int column) {
    const ColumnFacts* facts = FactsOf(column);
    // 0 is a valid answer, a fixed-point column without decimals, so callers must test the sign
    // and not for zero.
    return facts && facts->format == CellFormat::Fixed ? facts->decimals : -1;
}

std::int64_t IntegerOf(const TCountryRec& rec, int column) {
    return save::IntegerField(rec, static_cast<Column>(column));
}

// A fixed-point cell text written with "." (" %" allowed at the end) as a whole number of its
// last decimal; none for the scientific form or more digits than 64 bits hold.
std::optional<std::int64_t> Scaled(std::string_view text) {
    // The suffix and the sign go first, so that just digits and the point remain for the loop:
    // "-1.25 %" becomes "1.25", then 125, and returns as -125.
    if (text.ends_with(" %")) text.remove_suffix(2);
    const bool negative = text.starts_with('-');
    if (negative) text.remove_prefix(1);
    if (text.empty() || text.size() > 19) return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        // The point is dropped without noting its place. Two results can be compared because both
        // texts come from the same column and so have the same number of decimals.
        if (c == '.') continue;
        // The "e" of a scientific form ends here, and ChangeOf then subtracts the figures as
        // doubles.
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

// `value` units of the last of `decimals` decimals, with its sign always written.
std::string SignedText(std::int64_t value, int decimals, char decimalSymbol) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (decimals > 0) {
        // Zeros are put in front until one digit stands before the point: 5 with two decimals
        // becomes "005", then "0.05", and returns as "+0.05".
        if (digits.size() <= static_cast<std::size_t>(decimals)) {
            digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
        }
        digits.insert(digits.size() - static_cast<std::size_t>(decimals), 1, decimalSymbol);
    }
    return (value < 0 ? "-" : "+") + digits;
}

// Everything but the mark, which the player changes while the table stands: the record's own
// comparison, so that a field added to the record takes part.
bool SameFigures(const TCountryRec& a, const TCountryRec& b) {
    if (a.Marked == b.Marked) return a == b;
    // The mark is evened out on a copy, as both records are const; equal marks need no copy.
    TCountryRec marked = a;
    marked.Marked = b.Marked;
    return marked == b;
}

// What the sort by change compares: the difference of the figures when the shown texts differ.
double ChangeAmount(const TCountryRec& was, const TCountryRec& now, int column) {
    // Any fixed symbol would do, as the texts are just tested for equality. With two decimals
    // shown, 100.001 and 100.004 both read "100.00" and count as no change.
    if (CellText(was, column, '.') == CellText(now, column, '.')) return 0;
    return FigureOf(now, column) - FigureOf(was, column);
}

}  // namespace

double FigureOf(const TCountryRec& rec, int column) {
    // Whatever is not fixed-point is read as an integer field, so the caller must pass a figure
    // column.
    return DecimalsOf(column) >= 0 ? save::FixedField(rec, static_cast<Column>(column))
                                   : static_cast<double>(IntegerOf(rec, column));
}

FigureChange ChangeOf(const TCountryRec& was, const TCountryRec& now, int column,
                      char decimalSymbol) {
    FigureChange change;
    change.was = CellText(was, column, decimalSymbol);
    change.now = CellText(now, column, decimalSymbol);
    // The trend stays Same and the delta empty here, also for a text column whose texts differ;
    // ChangeText relies on that trend.
    if (!IsFigureColumn(column) || change.was == change.now) return change;

    const int decimals = DecimalsOf(column);
    if (decimals < 0) {
        const std::int64_t delta = IntegerOf(now, column) - IntegerOf(was, column);
        change.delta = SignedText(delta, 0, decimalSymbol);
        change.trend = delta > 0 ? Trend::Rise : Trend::Fall;
        return change;
    }
    const bool percent = FactsOf(column)->percent;
    // The texts are made again with "." because Scaled knows no other symbol. Whole units keep
    // binary rounding out of the difference: "1.24" and "1.30" give 124 and 130, so 6, written as
    // "+0.06".
    const auto wasScaled = Scaled(CellText(was, column, '.'));
    const auto nowScaled = Scaled(CellText(now, column, '.'));
    if (wasScaled && nowScaled) {
        const std::int64_t delta = *nowScaled - *wasScaled;
        change.delta = SignedText(delta, decimals, decimalSymbol);
        change.trend = delta > 0 ? Trend::Rise : Trend::Fall;
    } else {
        // Figures of 10^18 and more: the difference of the figures themselves.
        const double delta = FigureOf(now, column) - FigureOf(was, column);
        const std::string text = FixedText(delta, decimals, decimalSymbol, percent);
        // A negative text brings its own minus, so just the plus has to be added.
        change.delta = text.starts_with('-') ? text : "+" + text;
        change.trend = delta >= 0 ? Trend::Rise : Trend::Fall;
    }
    if (percent) change.delta += " %";
    return change;
}

std::string ChangeText(const FigureChange& change) {
    if (change.trend == Trend::Same) return {};
    return "was " + change.was + ", now " + change.now + " (" + change.delta + ")";
}

void TableChanges::Clear() {
    known_ = false;
    // The matches in byTag_ point into this list, so the two must be emptied together.
    previous_.Clear();
    byTag_.clear();
    disappeared_.clear();
}

void TableChanges::Compare(save::CountryList previous, const save::CountryList& current) {
    Clear();
    known_ = true;
    // The move comes before any pointer is taken: `before` and later byTag_ point at the records
    // of previous_, which must not be sorted or changed while the matches are in use.
    previous_ = std::move(previous);
    std::unordered_map<std::string, std::vector<const TCountryRec*>> before;
    for (const TCountryRec& rec : previous_.Records()) before[rec.Tag].push_back(&rec);
    std::unordered_map<std::string, std::size_t> used;
    for (const TCountryRec& rec : current.Records()) {
        const auto it = before.find(rec.Tag);
        // Counts the current records of this tag so far, which is also the place to look up among
        // the earlier ones. With two earlier records and three current ones, the third finds n = 2
        // and has no match.
        std::size_t& n = used[rec.Tag];
        const TCountryRec* was =
            it != before.end() && n < it->second.size() ? it->second[n] : nullptr;
        // Counts unmatched records too, so that `used` ends up holding how many records of each
        // tag the current table has.
        ++n;
        // The current record is copied, so the caller may sort or mark its table afterwards
        // without disturbing the matches.
        byTag_[rec.Tag].push_back({rec, was});
    }
    // The records of a tag beyond as many as the current table has are gone.
    std::unordered_map<std::string, std::size_t> seen;
    for (const TCountryRec& rec : previous_.Records()) {
        const auto kept = used.find(rec.Tag);
        // With three earlier records of a tag and one current, seen is 0, 1 and 2 against 1: the
        // first is kept, the second and third are gone. A tag missing from `used` counts as 0, so
        // all its records are gone.
        if (seen[rec.Tag]++ >= (kept == used.end() ? 0 : kept->second)) {
            disappeared_.push_back(rec);
        }
    }
}

void TableChanges::SortDisappeared(const order::SortOrder& order) {
    save::CountryList gone;
    // The vector is lent to a CountryList, which is what SortCountries takes, and swapped back
    // afterwards. These records are copies, so the pointers into previous_ are not affected.
    gone.Records().swap(disappeared_);
    order::SortCountries(gone, order);
    gone.Records().swap(disappeared_);
}

const TCountryRec* TableChanges::Previous(const TCountryRec& rec) const {
    const auto it = byTag_.find(rec.Tag);
    if (it == byTag_.end()) return nullptr;
    for (const Match& match : it->second) {
        // Records that share a tag are told apart by their contents. A record changed in anything
        // but its mark since Compare finds no match and passes for new.
        if (SameFigures(match.now, rec)) return match.was;
    }
    return nullptr;
}

void SortByChange(save::CountryList& countries, const order::SortOrder& order,
                  const TableChanges& changes, int column, bool risesFirst) {
    // This must come first: the stable sort below leaves ties in the order made here.
    order::SortCountries(countries, order);
    // What one record sorts by, worked out once before the sort, with its index in `records`.
    struct Place {
        bool marked;
        bool known;
        double amount;
        std::size_t from;
    };
    auto& records = countries.Records();
    std::vector<Place> places;
    places.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const TCountryRec* was = changes.Previous(records[i]);
        // New countries share the amount 0, so they tie with each other and keep their order.
        places.push_back({records[i].Marked, was != nullptr,
                          was ? ChangeAmount(*was, records[i], column) : 0.0, i});
    }
    // Changes of -3, 0 and +5 come out as +5, 0, -3 with risesFirst and as -3, 0, +5 without.
    std::stable_sort(places.begin(), places.end(), [risesFirst](const Place& a, const Place& b) {
        if (a.marked != b.marked) return a.marked;
        if (a.known != b.known) return a.known;
        return risesFirst ? a.amount > b.amount : a.amount < b.amount;
    });
    std::vector<TCountryRec> sorted;
    sorted.reserve(records.size());
    // Each index occurs once, so no record is moved from twice. The old elements are destroyed on
    // return, so pointers into the list taken before the sort must not be used after it.
    for (const Place& place : places) sorted.push_back(std::move(records[place.from]));
    records.swap(sorted);
}

void ChangeSort::Choose(int column, bool risesFirst) {
    column_ = IsFigureColumn(column) ? column : -1;
    risesFirst_ = risesFirst;
}

void ChangeSort::Sort(save::CountryList& countries, const order::SortOrder& order,
                      const TableChanges& changes) const {
    if (Active()) {
        SortByChange(countries, order, changes, column_, risesFirst_);
    } else {
        order::SortCountries(countries, order);
    }
}

int ChangeSort::LeadingKey(const order::SortOrder& order) const {
    // The sign gives the direction: a key of 7 returns as -7 when rises come first and as 7 when
    // falls do.
    return Active() ? save::SortKeyOf(column_) * (risesFirst_ ? -1 : 1) : order.Keys()[1];
}

}  // namespace tovix::table

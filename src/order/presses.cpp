/*
 * Turns presses on the grid into changes of the sort order or of a country's mark, followed by a
 * new sort. PressCell does the work and reports where the toggled record went; GridPresses
 * remembers that position, so the second press of a double click can be redirected to it.
 */
#include "presses.h"

#include <algorithm>

namespace tovix::order {

bool PressCell(int clickCol, int clickRow, save::CountryList& countries, SortOrder& order,
               MarkedTags& marked, long long* toggledIndex) {
    if (toggledIndex) *toggledIndex = -1;
    if (clickRow == 0) {
        // The mark column's header passes key 1, which changes nothing but still re-sorts.
        order.PromoteSortKey(save::SortKeyOf(clickCol));
        SortCountries(countries, order);
        return true;
    }
    if (clickCol != 0) return false;

    save::TCountryRec& rec = countries.Item(static_cast<long long>(clickRow) - 1);
    rec.Marked = !rec.Marked;
    const bool listed = marked.Contains(rec.Tag);
    if (rec.Marked && !listed) marked.Add(rec.Tag);
    if (!rec.Marked && listed) marked.Remove(rec.Tag);
    // A copy, because `rec` refers to a place in the list, which may hold another country after
    // the sort.
    const save::TCountryRec toggled = rec;
    SortCountries(countries, order);
    if (toggledIndex) {
        // Records equal in every field are interchangeable on screen, so the first one serves.
        const auto& records = countries.Records();
        *toggledIndex = std::find(records.begin(), records.end(), toggled) - records.begin();
    }
    return true;
}

bool GridPresses::Press(int clickCol, int clickRow, bool secondOfDoubleClick,
                        save::CountryList& countries, SortOrder& order, MarkedTags& marked) {
    if (secondOfDoubleClick && clickCol == 0 && clickRow >= 1 && lastToggled_ >= 0) {
        // Positions count from 0 and rows from 1 below the header: position 4 is row 5.
        clickRow = static_cast<int>(lastToggled_ + 1);
    }
    lastToggled_ = -1;
    return PressCell(clickCol, clickRow, countries, order, marked, &lastToggled_);
}

}  // namespace tovix::order

#include "presses.h"

namespace tovix::order {

bool PressCell(int clickCol, int clickRow, save::CountryList& countries, SortOrder& order,
               MarkedTags& marked) {
    if (clickRow == 0) {
        // The mark column's header passes key 1, which changes nothing but still re-sorts.
        order.PromoteSortKey(clickCol + 1);
    } else if (clickCol != 0) {
        return false;
    } else {
        save::TCountryRec& rec = countries.Item(static_cast<long long>(clickRow) - 1);
        rec.Marked = !rec.Marked;
        const bool listed = marked.Contains(rec.Tag);
        if (rec.Marked && !listed) marked.Add(rec.Tag);
        if (!rec.Marked && listed) marked.Remove(rec.Tag);
    }
    SortCountries(countries, order);
    return true;
}

}  // namespace tovix::order

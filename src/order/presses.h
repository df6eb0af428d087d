#pragma once

#include "order/markedtags.h"
#include "order/sortorder.h"
#include "save/countryrec.h"

namespace tovix::order {

// A press on the grid at (clickCol, clickRow) in the grid's own numbering: row 0 is the header,
// row r >= 1 shows countries[r - 1]; both are -1 when the press hit no cell.
//
// A header press promotes that column's sort key; a press on the mark cell of a country toggles
// its mark (and its tag in `marked`). Either way the list is sorted again and the function
// returns true: the grid must be refilled. Any other press changes nothing and returns false.
// A mark press on a row without a record raises "List index out of bounds (%d)" and changes
// nothing. After a mark press, `toggledIndex` (when given) receives the position that the
// toggled record has in the sorted list; after any other press, -1.
bool PressCell(int clickCol, int clickRow, save::CountryList& countries, SortOrder& order,
               MarkedTags& marked, long long* toggledIndex = nullptr);

// The presses of one grid. The second press of a double click on a mark cell acts on the country
// that the first press toggled, wherever the re-sort moved it, so that a double click marks and
// unmarks the same country. Every other press acts on the cell under it.
class GridPresses {
public:
    bool Press(int clickCol, int clickRow, bool secondOfDoubleClick, save::CountryList& countries,
               SortOrder& order, MarkedTags& marked);
    // Forgets the last toggled country: the table was replaced.
    void Reset() { lastToggled_ = -1; }

private:
    long long lastToggled_ = -1;
};

}  // namespace tovix::order

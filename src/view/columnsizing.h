#pragma once

#include <QFont>
#include <array>

#include "view/celltext.h"

namespace tovix::view {

class CountryModel;

using ColumnWidths = std::array<int, kColumnCount>;

// Column widths in pixels, not counting the 1-pixel grid line: 18 for the mark column (room for
// the 16-pixel glyph and an edge on either side), and for every other column 8 plus its widest
// text, header included, measured in `font` made bold. `headerExtra` is added to the header
// texts' widths only: room for the sort indicator beside them.
ColumnWidths MeasureColumns(const CountryModel& model, QFont font, int headerExtra = 0);

// The width the grid needs for `widths`: the two fixed columns, then the scrollable columns from
// `firstScrollable` on, each with its grid line; as soon as the sum exceeds `clientWidth` by more
// than one pixel, the grid takes the client width.
int GridWidth(const ColumnWidths& widths, int clientWidth, int firstScrollable = 2);

}  // namespace tovix::view

#pragma once

#include <QFont>
#include <array>

#include "view/celltext.h"

namespace tovix::view {

class CountryGrid;
class CountryModel;

using ColumnWidths = std::array<int, kColumnCount>;

// Column widths in pixels, not counting the 1-pixel grid line: 18 for the mark column (room for
// the 16-pixel glyph and an edge on either side), and for every other column 8 plus its widest
// text, header included, measured in `font` made bold.
ColumnWidths MeasureColumns(const CountryModel& model, QFont font);

// The width the grid needs for `widths`: the fixed columns, then the scrollable columns from
// `firstScrollable` on, each with its grid line; as soon as the sum exceeds `clientWidth` by more
// than one pixel, the grid takes the client width.
int GridWidth(const ColumnWidths& widths, int clientWidth, int firstScrollable = kFixedColumns);

// Fits the grid's columns to the texts it shows and returns the width the grid needs (see
// GridWidth), measured against the client width the grid has with the columns fitted: inside
// its frame, less the vertical scroll bar when its rows need one.
int FitColumns(CountryGrid& grid);

}  // namespace tovix::view

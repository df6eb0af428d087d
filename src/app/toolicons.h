// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

namespace tovix::app {

// The tool bar's icons. Most are the desktop theme's where it has one, else the PNG files that
// tools/icons draws (resource `resource` under :/icons/).
QIcon ToolIcon(const char* themeName, const char* resource);

// Two are drawn at run time from the colours the table itself uses, so that they match it.
// "Show changes": a rise and a fall marker, as the cells show them, in a cell.
QIcon ChangesIcon();
// The "Table" menu: a sheet of rows with an arrow leading out of it.
QIcon TableIcon();
// "History": a chart of two lines over time.
QIcon HistoryIcon();

}  // namespace tovix::app

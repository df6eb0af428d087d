// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "table/history.h"
#include "table/tableformat.h"

namespace tovix::table {

// A history as JSON: {"format": 1, "saves": [ … ]}, the saves in the history's order, each with
// "save" (its shown name), "path", "date" and "date_from" as the long form writes them, and
// "countries": one object a line, in the save's order, with "tag", "country" and the key of
// every figure column, each figure the number the save reader made of it.
void WriteHistoryJson(const History& history, TableSink& out);

}  // namespace tovix::table

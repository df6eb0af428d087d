// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "table/history.h"
#include "table/tableformat.h"

namespace tovix::table {

enum class HistoryLayout { Tsv, Csv, Aligned };

// How a history is written: as TSV, CSV (each as tableformat.h writes the table) or aligned for
// reading; the decimal symbol of the figures; tags and names as the save's bytes or in UTF-8, and
// file names as given or in UTF-8 (a name that is no valid UTF-8 is read as Windows-1252).
struct HistoryStyle {
    HistoryLayout layout = HistoryLayout::Aligned;
    char decimalSymbol = '.';
    TextEncoding encoding = TextEncoding::SaveBytes;
};

// The day of a save as a history shows it: the game's date as "YYYY-MM-DD", or else the file's
// last write as local "YYYY-MM-DD HH:MM:SS".
std::string HistoryDateText(const HistorySave& save);
// Where that day comes from: "game" or "file".
std::string_view HistoryDateSource(const HistorySave& save);

// One line per save and country, the saves in the history's order and the countries in each
// save's: "Save" (its shown name), "Date", "Date from", "Tag", "Country" and the figure columns
// of the table, headed and written as the table writes them. The lines go to the sink as they
// are made (the aligned table's widths are found in a first pass), so that the table costs the
// memory of a line or two beside the history; or they are appended to a string.
void WriteHistory(const History& history, const HistoryStyle& style, TableSink& out);
void WriteHistory(const History& history, const HistoryStyle& style, std::string& out);

// The figure of grid column `column` over time: "Tag", "Country", then one column per save,
// headed by its shown name and its day ("a.eug 1650-03-02", "b.eug 2026-01-31 18:02:11 (file)");
// one line per country, in the order the countries first appear, a tag that a save lists twice
// as two countries; empty where a save lacks the country.
void WriteHistoryColumn(const History& history, int column, const HistoryStyle& style,
                        TableSink& out);
void WriteHistoryColumn(const History& history, int column, const HistoryStyle& style,
                        std::string& out);

}  // namespace tovix::table

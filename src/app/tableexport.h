// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "app/prompts.h"
#include "app/qtservices.h"
#include "save/countryrec.h"
#include "table/history.h"
#include "table/tableformat.h"

class QAction;

namespace tovix::view {
class CountryGrid;
}

namespace tovix::app {

class CommandHost;
class RefreshCycle;
class WindowStatus;
struct TableState;

// The export of the table as shown: what the save dialog offers, the format the player's answer
// names, and the file written.

// The dialog's formats and first suggestion for the save at `savePath` (as the core names it): a
// CSV file under the save's name, in the save's folder (or the nearest folder above it that the
// dialog can show). The save itself is refused in any spelling. The caller gives the title.
SaveFileRequest ExportRequest(const std::string& savePath);
// The same for the history: CSV or TSV (it has no form for spreadsheets of its own), suggested
// as the save's name with "-history".
SaveFileRequest HistoryExportRequest(const std::string& savePath);

// The formats of an export: those of tovix-table --csv and --tsv with --utf8, and a CSV for
// spreadsheet programs.
using table::ExportFormat;

// The format the player's answer names: ".tsv" is TSV; ".csv" is the CSV of the chosen filter
// (the spreadsheets' or the plain one); a name without one of the two takes the chosen filter's.
ExportFormat FormatOf(const SaveFileAnswer& answer);

// Writes `rows` to `target` in `format`. CSV and TSV as tovix-table --csv or --tsv with --utf8
// writes them: "." as the decimal symbol, the texts in UTF-8. The CSV for spreadsheets with
// `symbols`, in UTF-8 after a byte-order mark (by which Excel knows UTF-8). The file is replaced
// whole or not at all, keeping what WriteFileReplacing keeps; the save itself is never written
// over. Gives the plain message to show afterwards, when there is one (a replaced file's owner
// that could not be kept).
std::optional<QString> WriteExport(const QString& target, const QString& savePath,
                                   const save::CountryList& rows, ExportFormat format,
                                   const table::SpreadsheetSymbols& symbols);

// Writes `history` to `target` as tovix-table --history --tsv or --csv with --utf8 writes it, as
// WriteExport writes a table; none of the history's saves is ever written over.
std::optional<QString> WriteHistoryExport(const QString& target, const table::History& history,
                                          bool tsv);

// The main window's Export table: the table as shown, to a CSV or TSV file the user chooses;
// there is nothing to export until the grid shows a table.
class TableExportCommand {
    Q_DECLARE_TR_FUNCTIONS(TableExportCommand)

public:
    // `action` runs the command; `grid` and `state` are the main window's.
    TableExportCommand(CommandHost& host, Prompts& prompts, const RefreshCycle& cycle,
                       const TableState& state, const view::CountryGrid& grid, WindowStatus& status,
                       QAction& action);

    // Where the symbols of an export for spreadsheet programs come from, read at each export.
    void SetSpreadsheetSymbolsSource(std::function<table::SpreadsheetSymbols()> source) {
        spreadsheetSymbolsSource_ = std::move(source);
    }

private:
    void btnExportClick();
    void ExportTable();

    CommandHost& host_;
    Prompts& prompts_;
    const RefreshCycle& cycle_;
    const TableState& state_;
    const view::CountryGrid& grid_;
    WindowStatus& status_;
    std::function<table::SpreadsheetSymbols()> spreadsheetSymbolsSource_ = SystemSpreadsheetSymbols;
};

}  // namespace tovix::app

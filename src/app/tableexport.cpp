// SPDX-License-Identifier: GPL-3.0-or-later
#include "tableexport.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <string>

#include "app/commandhost.h"
#include "app/qtservices.h"
#include "app/refreshcycle.h"
#include "app/statuspanel.h"
#include "app/tablestate.h"
#include "save/cp1252.h"
#include "save/error.h"
#include "save/writefile.h"
#include "table/historyformat.h"
#include "table/tableformat.h"
#include "view/countrygrid.h"
#include "view/countrymodel.h"

namespace tovix::app {

namespace {

// The two formats of an export, as the save dialog names them.
const QString& CsvFilter() {
    // This text is both offered in the dialog and compared in FormatOf, so the two uses must share
    // one string.
    static const QString filter = QStringLiteral("CSV, comma-separated (*.csv)");
    return filter;
}
const QString& TsvFilter() {
    static const QString filter = QStringLiteral("TSV, tab-separated (*.tsv)");
    return filter;
}
const QString& SpreadsheetFilter() {
    static const QString filter =
        QStringLiteral("CSV for Excel and other spreadsheets, regional settings (*.csv)");
    return filter;
}

// A CSV or TSV file beside the save, suggested under its name with `nameEnding` after it.
SaveFileRequest Request(const std::string& savePath, const QString& nameEnding) {
    const QString shown = QtPath(savePath);
    SaveFileRequest request;
    request.filters = {CsvFilter(), TsvFilter()};
    request.directory = DialogFolder(FolderOf(savePath));
    // Only the last suffix is dropped: "a.b.eug" with the ending "-history" suggests
    // "a.b-history.csv".
    request.fileName = QFileInfo(shown).completeBaseName() + nameEnding + QStringLiteral(".csv");
    // The request names the save as a refused target, and the write functions compare the files
    // again before they write.
    request.refused = shown;
    return request;
}

}  // namespace

SaveFileRequest ExportRequest(const std::string& savePath) {
    SaveFileRequest request = Request(savePath, QString());
    // Only the table's export offers the spreadsheet format; a history request keeps the two
    // filters of Request.
    request.filters << SpreadsheetFilter();
    return request;
}

SaveFileRequest HistoryExportRequest(const std::string& savePath) {
    return Request(savePath, QStringLiteral("-history"));
}

// A suffix of csv or tsv, in any case, wins over the chosen filter: "x.TSV" under a CSV filter
// gives Tsv, and "x.csv" under the TSV filter gives Csv. With another suffix or none the filter
// decides, so "x.txt" under the TSV filter gives Tsv. The spreadsheet filter counts only where the
// result is not Tsv.
ExportFormat FormatOf(const SaveFileAnswer& answer) {
    const QString suffix = QFileInfo(answer.path).suffix().toLower();
    const bool tsvFilter = answer.filter == TsvFilter();
    const bool spreadsheetFilter = answer.filter == SpreadsheetFilter();
    if (suffix == QLatin1String("tsv") || (suffix != QLatin1String("csv") && tsvFilter)) {
        return ExportFormat::Tsv;
    }
    return spreadsheetFilter ? ExportFormat::SpreadsheetCsv : ExportFormat::Csv;
}

namespace {

// Replaces `target` with `text`, whole or not at all; gives the note on an owner not kept.
std::optional<QString> WriteReplacing(const QString& target, const std::string& text) {
    const save::Replaced replaced = save::WriteFileReplacing(FileSystemPath(target), text);
    // No value means there is nothing to tell the player; the file has been written in either
    // case.
    if (!replaced.ownerChanged) return std::nullopt;
    return LocalString(save::OwnerNotKeptMessage(CorePath(target)));
}

}  // namespace

std::optional<QString> WriteExport(const QString& target, const QString& savePath,
                                   const save::CountryList& rows, ExportFormat format,
                                   const table::SpreadsheetSymbols& symbols) {
    // Compared as files and before the write, since replacing the save with its own export would
    // lose the game.
    if (save::SameFile(FileSystemPath(target), FileSystemPath(savePath))) {
        save::ThrowExportOverSave(CorePath(target));
    }
    return WriteReplacing(target, table::ExportText(rows, format, symbols));
}

std::optional<QString> WriteHistoryExport(const QString& target, const table::History& history,
                                          bool tsv) {
    // A history is drawn from several saves, so the target is held against each of them, not just
    // the one on screen.
    for (const table::HistorySave& save : history.Saves()) {
        if (save::SameFile(FileSystemPath(target), FileSystemPath(QtPath(save.path)))) {
            save::ThrowExportOverSave(CorePath(target));
        }
    }
    table::HistoryStyle style;
    style.layout = tsv ? table::HistoryLayout::Tsv : table::HistoryLayout::Csv;
    style.encoding = table::TextEncoding::Utf8;
    std::string text;
    // The text is complete in memory before the target is touched, so an error while formatting
    // leaves an existing file as it was.
    table::WriteHistory(history, style, text);
    return WriteReplacing(target, text);
}

TableExportCommand::TableExportCommand(CommandHost& host, Prompts& prompts,
                                       const RefreshCycle& cycle, const TableState& state,
                                       const view::CountryGrid& grid, WindowStatus& status,
                                       QAction& action)
    : host_(host), prompts_(prompts), cycle_(cycle), state_(state), grid_(grid), status_(status) {
    // The action is the connection's context, so the connection ends with the action and not with
    // this command: the command must still exist whenever the action can fire.
    QObject::connect(&action, &QAction::triggered, &action, [this] { btnExportClick(); });
}

void TableExportCommand::btnExportClick() {
    // ExportTable catches nothing itself; whatever it or the write functions throw leaves through
    // RunCommand.
    host_.RunCommand([this] { ExportTable(); });
}

void TableExportCommand::ExportTable() {
    if (grid_.isHidden()) return;
    const QString savePath = QtPath(cycle_.SaveFileName());
    SaveFileRequest request = ExportRequest(cycle_.SaveFileName());
    request.title = tr("Export Table");
    const std::optional<SaveFileAnswer> answer = prompts_.AskSaveFile(request);
    // A cancelled dialog ends here, with no file written and the status bar unchanged.
    if (!answer) return;

    // The rows as shown: in the table's order, those the filter keeps.
    const view::CountryModel& shownRows = *grid_.TableModel();
    const auto& records = state_.Countries.Records();
    save::CountryList shown;
    for (int row = 0; row < shownRows.rowCount(); ++row) {
        // SourceRow turns a row on screen into an index into the records: if three records are
        // filtered and sorted to show the third and then the first, the indexes are 2 and 0, and
        // the export has those two rows in that order.
        const long long source = shownRows.SourceRow(row);
        // The model and the records are separate objects, so the index is checked before it is
        // used.
        if (source < 0 || static_cast<std::size_t>(source) >= records.size()) {
            save::ThrowListIndex(source);
        }
        shown.Append(records[static_cast<std::size_t>(source)]);
    }
    const std::optional<QString> note =
        WriteExport(answer->path, savePath, shown, FormatOf(*answer), spreadsheetSymbolsSource_());
    // Reached only when the write did not throw, so the status bar names no export that failed. A
    // note on the owner comes on top of a finished export and does not undo it.
    status_.Exported(WindowStatus::Export::Table, answer->path);
    if (note) prompts_.ShowMessage(*note);
}

}  // namespace tovix::app

// SPDX-License-Identifier: GPL-3.0-or-later
#include "tableexport.h"

#include <QDir>
#include <QFileInfo>
#include <string>

#include "app/qtservices.h"
#include "save/cp1252.h"
#include "save/error.h"
#include "save/writefile.h"
#include "table/historyformat.h"
#include "table/tableformat.h"

namespace tovix::app {

namespace {

// The two formats of an export, as the save dialog names them.
const QString& CsvFilter() {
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
    request.fileName = QFileInfo(shown).completeBaseName() + nameEnding + QStringLiteral(".csv");
    request.refused = shown;
    return request;
}

}  // namespace

SaveFileRequest ExportRequest(const std::string& savePath) {
    SaveFileRequest request = Request(savePath, QString());
    request.filters << SpreadsheetFilter();
    return request;
}

SaveFileRequest HistoryExportRequest(const std::string& savePath) {
    return Request(savePath, QStringLiteral("-history"));
}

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
    if (!replaced.ownerChanged) return std::nullopt;
    const std::string message = save::OwnerNotKeptMessage(CorePath(target));
    return QString::fromLocal8Bit(message.data(), static_cast<qsizetype>(message.size()));
}

}  // namespace

std::optional<QString> WriteExport(const QString& target, const QString& savePath,
                                   const save::CountryList& rows, ExportFormat format,
                                   const table::SpreadsheetSymbols& symbols) {
    if (save::SameFile(FileSystemPath(target), FileSystemPath(savePath))) {
        save::ThrowExportOverSave(CorePath(target));
    }
    return WriteReplacing(target, table::ExportText(rows, format, symbols));
}

std::optional<QString> WriteHistoryExport(const QString& target, const table::History& history,
                                          bool tsv) {
    for (const table::HistorySave& save : history.Saves()) {
        if (save::SameFile(FileSystemPath(target), FileSystemPath(QtPath(save.path)))) {
            save::ThrowExportOverSave(CorePath(target));
        }
    }
    table::HistoryStyle style;
    style.layout = tsv ? table::HistoryLayout::Tsv : table::HistoryLayout::Csv;
    style.encoding = table::TextEncoding::Utf8;
    std::string text;
    table::WriteHistory(history, style, text);
    return WriteReplacing(target, text);
}

}  // namespace tovix::app

// SPDX-License-Identifier: GPL-3.0-or-later
#include "tableexport.h"

#include <QDir>
#include <QFileInfo>
#include <string>

#include "app/qtservices.h"
#include "save/cp1252.h"
#include "save/error.h"
#include "save/writefile.h"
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

}  // namespace

SaveFileRequest ExportRequest(const QString& savePath) {
    const QFileInfo save(savePath);
    SaveFileRequest request;
    request.filters = {CsvFilter(), TsvFilter(), SpreadsheetFilter()};
    request.suggestion = save.dir().filePath(save.completeBaseName() + QStringLiteral(".csv"));
    request.refused = savePath;
    return request;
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

std::optional<QString> WriteExport(const QString& target, const QString& savePath,
                                   const save::CountryList& rows, ExportFormat format,
                                   const table::SpreadsheetSymbols& symbols) {
    const std::filesystem::path file = FileSystemPath(target);
    if (save::SameFile(file, FileSystemPath(savePath))) ThrowExportOverSave(CorePath(target));
    std::string table;
    std::string text;
    switch (format) {
        case ExportFormat::Csv:
            table::WriteCsv(rows, '.', table);
            break;
        case ExportFormat::Tsv:
            table::WriteTsv(rows, '.', table);
            break;
        case ExportFormat::SpreadsheetCsv:
            table::WriteSpreadsheetCsv(rows, symbols, table);
            text = "\xEF\xBB\xBF";
            break;
    }
    text += save::Cp1252ToUtf8(table);
    const save::Replaced replaced = save::WriteFileReplacing(file, text);
    if (!replaced.ownerChanged) return std::nullopt;
    const std::string message = OwnerNotKeptMessage(CorePath(target));
    return QString::fromLocal8Bit(message.data(), static_cast<qsizetype>(message.size()));
}

}  // namespace tovix::app

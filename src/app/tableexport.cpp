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

}  // namespace

SaveFileRequest ExportRequest(const QString& savePath) {
    const QFileInfo save(savePath);
    SaveFileRequest request;
    request.filters = {CsvFilter(), TsvFilter()};
    request.suggestion = save.dir().filePath(save.completeBaseName() + QStringLiteral(".csv"));
    request.refused = savePath;
    return request;
}

bool ExportsTsv(const SaveFileAnswer& answer) {
    const QString suffix = QFileInfo(answer.path).suffix().toLower();
    return suffix == QLatin1String("tsv") ||
           (suffix != QLatin1String("csv") && answer.filter == TsvFilter());
}

std::optional<QString> WriteExport(const QString& target, const QString& savePath,
                                   const save::CountryList& rows, bool tsv) {
    const std::filesystem::path file = FileSystemPath(target);
    if (save::SameFile(file, FileSystemPath(savePath))) ThrowExportOverSave(CorePath(target));
    std::string table;
    if (tsv) {
        table::WriteTsv(rows, '.', table);
    } else {
        table::WriteCsv(rows, '.', table);
    }
    const save::Replaced replaced = save::WriteFileReplacing(file, save::Cp1252ToUtf8(table));
    if (!replaced.ownerChanged) return std::nullopt;
    const std::string message = OwnerNotKeptMessage(CorePath(target));
    return QString::fromLocal8Bit(message.data(), static_cast<qsizetype>(message.size()));
}

}  // namespace tovix::app

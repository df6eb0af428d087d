// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QMimeData;

#include "save/services.h"
#include "table/tableformat.h"

namespace tovix::app {

// Case folding by Unicode rules, applied to the decoded code-page text.
class QtCaseFold final : public save::CaseFold {
public:
    std::string Fold(std::string_view text) const override;
};

// The first character of the user's regional decimal symbol, or "." when it is not a single
// character of the code page.
char SystemDecimalSymbol();

// The symbols of a CSV for the user's spreadsheet program: the decimal symbol as
// SystemDecimalSymbol gives it, and the list separator of the regional settings on Windows;
// elsewhere, as spreadsheet programs choose it, ";" where the decimal symbol is "," and ",".
table::SpreadsheetSymbols SystemSpreadsheetSymbols();
// The same from the decimal symbol and the regional settings' list separator (empty where the
// system has none). A separator that is no single character of the code page, or one that CSV
// keeps for itself (a quote, CR, LF), gives way to the choice made elsewhere.
table::SpreadsheetSymbols SpreadsheetSymbolsOf(char decimalSymbol, const QString& listSeparator);

// A path as the file system takes it: the user's text on Windows, its bytes elsewhere.
std::filesystem::path FileSystemPath(const QString& path);

// A path as the core takes and gives it (native separators; UTF-8 on Windows, the file system's
// bytes elsewhere), from and to the text that the dialogs and the window show.
std::string CorePath(const QString& path);
QString QtPath(const std::string& path);

// A text of the core's (a message, a warning) in the system's 8-bit encoding, as Qt shows it.
QString LocalString(std::string_view text);

// The error box's text for an error: the path of a file it names as QtPath gives it, the rest as
// the system's text.
QString ErrorBoxString(const std::exception& error);

// The arguments after the program's name, once QApplication has taken its own options out of
// `argv`: on Windows the wide command line's, as UTF-8; elsewhere argv's bytes as they are.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// The folder a file dialog starts in for the core's folder `folder`: that folder, or when Qt cannot
// name it (a name whose bytes are not in the file system's encoding), the nearest folder above it
// that Qt can name; empty when there is none.
QString DialogFolder(std::string folder);

// The folder of the core's `path`, with its separator; empty when it names none.
std::string FolderOf(const std::string& path);

// Where the open dialog starts before any save has loaded: the user's documents folder, or the
// home folder where there is none.
QString FirstOpenFolder();

// The first local file of a drag's URI list, as the core takes paths; none when it holds no
// local file. On Windows from the file's name; elsewhere the bytes the URI spells, which need not
// be UTF-8.
std::optional<std::string> DroppedFile(const QMimeData& mime);

}  // namespace tovix::app

// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtservices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeData>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>

#include "save/error.h"
#include "save/winapi.h"
#include "view/textcodec.h"

namespace tovix::app {

std::string QtCaseFold::Fold(std::string_view text) const {
    // Every code page the system may use keeps the ASCII bytes, and Unicode folds those to their
    // ASCII lower case: a tag, the usual text here, folds without a detour through a QString.
    if (std::all_of(text.begin(), text.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string folded(text);
        for (char& c : folded) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return folded;
    }
    return view::DecodeSystemText(text).toCaseFolded().toStdString();
}

char SystemDecimalSymbol() {
    const QString symbol = QLocale::system().decimalPoint();
    if (symbol.isEmpty()) return '.';
    const std::string bytes = view::EncodeSystemText(symbol.left(1));
    return bytes.size() == 1 && bytes[0] != '?' ? bytes[0] : '.';
}

table::SpreadsheetSymbols SpreadsheetSymbolsOf(char decimalSymbol, const QString& listSeparator) {
    table::SpreadsheetSymbols symbols{decimalSymbol == ',' ? ';' : ',', decimalSymbol};
    if (listSeparator.size() != 1) return symbols;
    const std::string bytes = view::EncodeSystemText(listSeparator);
    if (bytes.size() == 1 && bytes != "?" && bytes.find_first_of("\"\r\n") == std::string::npos) {
        symbols.separator = bytes[0];
    }
    return symbols;
}

table::SpreadsheetSymbols SystemSpreadsheetSymbols() {
    QString listSeparator;
#ifdef _WIN32
    wchar_t buffer[8] = {};
    const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SLIST, buffer, 8);
    if (length > 1) listSeparator = QString::fromWCharArray(buffer, length - 1);
#endif
    return SpreadsheetSymbolsOf(SystemDecimalSymbol(), listSeparator);
}

std::filesystem::path FileSystemPath(const QString& path) {
#ifdef _WIN32
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

#ifdef _WIN32

std::string CorePath(const QString& path) {
    return QDir::toNativeSeparators(path).toStdString();
}

QString QtPath(const std::string& path) {
    return QString::fromStdString(path);
}

#else

std::string CorePath(const QString& path) {
    return QFile::encodeName(QDir::toNativeSeparators(path)).toStdString();
}

QString QtPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

#endif

QString LocalString(std::string_view text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

QString ErrorBoxString(const std::exception& error) {
    const save::MessageParts parts = save::ErrorBoxParts(error);
    return LocalString(parts.before) + QtPath(parts.path) + LocalString(parts.after);
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
#ifdef _WIN32
    // Qt reads the wide command line (CommandLineToArgvW) and leaves out the options it took,
    // as it took them out of argv; argv itself holds the arguments in the ANSI code page.
    (void)argc;
    (void)argv;
    std::vector<std::string> args;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) args.push_back(arguments[i].toStdString());
    return args;
#else
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
#endif
}

QString DialogFolder(std::string folder) {
    while (!folder.empty()) {
        const QString shown = QtPath(folder);
        if (CorePath(shown) == folder) return shown;
        // One folder up: the last name goes, with the separators after it.
        while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) {
            folder.pop_back();
        }
        const std::size_t cut = folder.find_last_of("/\\");
        folder.resize(cut == std::string::npos ? 0 : cut + 1);
    }
    return {};
}

std::string FolderOf(const std::string& path) {
    const std::size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

QString FirstOpenFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return QDir::homePath();
}

std::optional<std::string> DroppedFile(const QMimeData& mime) {
#ifdef _WIN32
    for (const QUrl& url : mime.urls()) {
        if (url.isLocalFile()) return CorePath(url.toLocalFile());
    }
#else
    // RFC 2483: one URI a line, lines ending in CR LF, "#" starting a comment.
    const QByteArray list = mime.data(QStringLiteral("text/uri-list"));
    for (QByteArray line : list.split('\n')) {
        line = line.trimmed();
        if (!line.startsWith("file://")) continue;
        line.remove(0, 7);
        // file:///path or file://localhost/path; another host is no local file.
        const qsizetype slash = line.indexOf('/');
        if (slash < 0) continue;
        const QByteArray host = line.left(slash);
        if (!host.isEmpty() && host != "localhost") continue;
        const QByteArray path = QByteArray::fromPercentEncoding(line.mid(slash));
        // A NUL would end the name early: the file named would be another.
        if (path.size() > 1 && !path.contains('\0')) return path.toStdString();
    }
#endif
    return std::nullopt;
}

}  // namespace tovix::app

// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtservices.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include "view/textcodec.h"

namespace tovix::app {

std::string QtCaseFold::Fold(std::string_view text) const {
    return view::DecodeSystemText(text).toCaseFolded().toStdString();
}

char SystemDecimalSymbol() {
    const QString symbol = QLocale::system().decimalPoint();
    if (symbol.isEmpty()) return '.';
    const std::string bytes = view::EncodeSystemText(symbol.left(1));
    return bytes.size() == 1 && bytes[0] != '?' ? bytes[0] : '.';
}

std::filesystem::path FileSystemPath(const QString& path) {
#ifdef _WIN32
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

std::string CorePath(const QString& path) {
    return QFile::encodeName(QDir::toNativeSeparators(path)).toStdString();
}

QString QtPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

}  // namespace tovix::app

// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtservices.h"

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

}  // namespace tovix::app

// SPDX-License-Identifier: GPL-3.0-or-later
#include "textcodec.h"

#include "save/cp1252.h"

namespace tovix::view {

#ifdef _WIN32

QString DecodeSystemText(std::string_view bytes) {
    return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string EncodeSystemText(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

#else

QString DecodeSystemText(std::string_view bytes) {
    // The buffer starts uninitialized, so the loop must write exactly one UTF-16 unit per byte.
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes) {
        *out++ = QChar(static_cast<char16_t>(save::Cp1252ToUnicode(static_cast<unsigned char>(c))));
    }
    return text;
}

std::string EncodeSystemText(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar ch : text) {
        const char32_t u = ch.unicode();
        char b = '?';
        // Mapping the byte back proves it stands for this character: "é" (U+00E9) is byte 0xE9.
        if (u < 0x100 && save::Cp1252ToUnicode(static_cast<unsigned char>(u)) == u) {
            b = static_cast<char>(u);
        } else {
            // Windows-1252 departs from Latin-1 only in this range, so "€" (U+20AC) is found at
            // 0x80; without a match the "?" stays.
            for (unsigned c = 0x80; c < 0xA0; ++c) {
                if (save::Cp1252ToUnicode(static_cast<unsigned char>(c)) == u)
                    b = static_cast<char>(c);
            }
        }
        bytes += b;
    }
    return bytes;
}

#endif

}  // namespace tovix::view

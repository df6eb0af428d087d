// SPDX-License-Identifier: GPL-3.0-or-later
#include "cp1252.h"

#include <array>
#include <cstddef>

namespace tovix::save {

namespace {

// 0x80-0x9F are where Windows-1252 differs from Latin-1; every other byte is its own code point.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr ByteFolding kLower = [] {
    ByteFolding map{};
    for (std::size_t b = 0; b < map.size(); ++b) map[b] = static_cast<unsigned char>(b);
    for (std::size_t b = 'A'; b <= 'Z'; ++b) map[b] = static_cast<unsigned char>(b + 32);
    for (std::size_t b = 0xC0; b <= 0xDE; ++b) {
        if (b != 0xD7) map[b] = static_cast<unsigned char>(b + 32);  // not the sign x
    }
    map[0x8A] = 0x9A;  // Š š
    map[0x8C] = 0x9C;  // Œ œ
    map[0x8E] = 0x9E;  // Ž ž
    map[0x9F] = 0xFF;  // Ÿ ÿ
    return map;
}();

// The plain letters of the bytes 0x80-0xFF; empty where a byte stays as it is.
constexpr std::array<std::string_view, 128> kPlain = [] {
    std::array<std::string_view, 128> plain{};
    const auto set = [&plain](unsigned first, unsigned last, std::string_view letters) {
        for (unsigned b = first; b <= last; ++b) plain[b - 0x80] = letters;
    };
    set(0x8A, 0x8A, "s");                          // Š
    set(0x8C, 0x8C, "oe");                         // Œ
    set(0x8E, 0x8E, "z");                          // Ž
    set(0x9A, 0x9A, "s");                          // š
    set(0x9C, 0x9C, "oe");                         // œ
    set(0x9E, 0x9E, "z");                          // ž
    set(0x9F, 0x9F, "y");                          // Ÿ
    for (const unsigned small : {0x00u, 0x20u}) {  // the capitals, then the small letters
        set(0xC0 + small, 0xC5 + small, "a");
        set(0xC6 + small, 0xC6 + small, "ae");
        set(0xC7 + small, 0xC7 + small, "c");
        set(0xC8 + small, 0xCB + small, "e");
        set(0xCC + small, 0xCF + small, "i");
        set(0xD0 + small, 0xD0 + small, "d");
        set(0xD1 + small, 0xD1 + small, "n");
        set(0xD2 + small, 0xD6 + small, "o");
        set(0xD8 + small, 0xD8 + small, "o");
        set(0xD9 + small, 0xDC + small, "u");
        set(0xDD + small, 0xDD + small, "y");
        set(0xDE + small, 0xDE + small, "th");
    }
    set(0xDF, 0xDF, "ss");  // ß
    set(0xFF, 0xFF, "y");   // ÿ
    return plain;
}();

void AppendUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The byte of `c` in the code page, or -1.
int Cp1252Byte(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
    for (std::size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] == c) return static_cast<int>(0x80 + i);
    }
    return -1;
}

}  // namespace

char32_t Cp1252ToUnicode(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : char32_t{byte};
}

unsigned char Cp1252ToLower(unsigned char byte) {
    return kLower[byte];
}

void AppendCp1252AsUtf8(std::string_view bytes, std::string& out) {
    for (const char b : bytes) AppendUtf8(Cp1252ToUnicode(static_cast<unsigned char>(b)), out);
}

std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    AppendCp1252AsUtf8(bytes, out);
    return out;
}

namespace {

// The character that the UTF-8 sequence at `text[i]` encodes, in `c`, and the sequence's length;
// 0 for a sequence that is not UTF-8 (a stray continuation byte, an overlong form, a surrogate,
// beyond U+10FFFF, or cut off by the end of the text).
std::size_t NextUtf8(std::string_view text, std::size_t i, char32_t& c) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    c = lead;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07u;
    } else if (lead >= 0x80) {
        return 0;
    }
    if (text.size() - i < length) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return 0;
        c = (c << 6) | (next & 0x3Fu);
    }
    if (length == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) return 0;
    if (length == 4 && (c < 0x10000 || c > 0x10FFFF)) return 0;
    return length;
}

}  // namespace

bool IsUtf8(std::string_view text) {
    char32_t c = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = NextUtf8(text, i, c);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

bool Utf8ToCp1252(std::string_view text, std::string& out) {
    out.clear();
    char32_t c = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = NextUtf8(text, i, c);
        if (length == 0) return false;
        const int byte = Cp1252Byte(c);  // none beyond U+FFFF
        if (byte < 0) return false;
        out += static_cast<char>(byte);
        i += length;
    }
    return true;
}

Cp1252CaseFold::Cp1252CaseFold() : ByteCaseFold(kLower) {}

const Cp1252CaseFold& Cp1252CaseFold::Instance() {
    static const Cp1252CaseFold instance;
    return instance;
}

std::string Cp1252PlainLetters(std::string_view bytes) {
    std::string plain;
    plain.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 && !kPlain[byte - 0x80].empty()) {
            plain += kPlain[byte - 0x80];
        } else {
            plain += c;
        }
    }
    return plain;
}

}  // namespace tovix::save

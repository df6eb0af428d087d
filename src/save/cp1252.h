// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Windows-1252, the code page of the game's saves and name tables: its characters, its letter
// cases and its UTF-8 form, without any library. The viewer decodes the game's texts with it too
// (Cp1252ToUnicode) where the system's code page is not the game's.

#include <string>
#include <string_view>

#include "services.h"

namespace tovix::save {

// The Unicode character of a Windows-1252 byte. The five bytes that the code page leaves
// unassigned (0x81, 0x8D, 0x8F, 0x90 and 0x9D) stand for the control characters of the same
// number, as Windows decodes them.
char32_t Cp1252ToUnicode(unsigned char byte);

// The byte of the lower-case letter for an upper-case letter of the code page (A-Z, the accented
// capitals 0xC0-0xDE but the multiplication sign, Š, Œ, Ž and Ÿ); every other byte as it is.
unsigned char Cp1252ToLower(unsigned char byte);

// The text with each letter of the code page that carries an accent or is a ligature written as
// the plain letters it is read as, in small letters: à-å, À-Å -> a; æ -> ae; ç -> c; è-ë -> e;
// ì-ï -> i; ð -> d; ñ -> n; ò-ö, ø -> o; œ -> oe; š -> s; ß -> ss; þ -> th; ù-ü -> u; ý, ÿ -> y;
// ž -> z (and the capitals of each). Every other byte stays as it is. Look-ups that ignore
// accents compare texts in this form.
std::string Cp1252PlainLetters(std::string_view bytes);

// Appends the UTF-8 form of the Windows-1252 text `bytes` to `out`.
void AppendCp1252AsUtf8(std::string_view bytes, std::string& out);
std::string Cp1252ToUtf8(std::string_view bytes);

// The Windows-1252 bytes of the UTF-8 text `text`, or false (leaving `out` unspecified) when
// `text` is not UTF-8 or holds a character the code page lacks.
bool Utf8ToCp1252(std::string_view text, std::string& out);

// Whether `text` is UTF-8: shortest forms, no surrogates, nothing beyond U+10FFFF.
bool IsUtf8(std::string_view text);

// Case folding by the letter cases of Windows-1252 (see Cp1252ToLower): the look-ups of tags
// and names ignore case as the viewer does for the game's texts.
class Cp1252CaseFold final : public ByteCaseFold {
public:
    Cp1252CaseFold();
    static const Cp1252CaseFold& Instance();
};

}  // namespace tovix::save

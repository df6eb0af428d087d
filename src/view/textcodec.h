// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace tovix::view {

// Texts from saves and the name table are single bytes in the game's code page. On Windows that
// is the system's ANSI code page; elsewhere the game's own Windows-1252 is assumed, so that
// accented names read the same as on the player's machine.
QString DecodeSystemText(std::string_view bytes);

// The inverse, for texts that go back into the core (tags typed or shown by the user).
// Characters that the code page cannot hold become "?".
std::string EncodeSystemText(const QString& text);

}  // namespace tovix::view

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace tovix::app {

// Prints `text` where the player who started the viewer reads it. That is the standard output
// where there is one. On Windows the viewer is a program without a console of its own, so
// without a standard output the text goes to the console of the program that started it (a
// command prompt), and when there is none either (a shortcut), into a message box.
void PrintForUser(const std::string& text);

}  // namespace tovix::app

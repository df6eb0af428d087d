// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace tovix::app {

// Prints `text` where the player who started the viewer reads it. That is the standard output
// where there is one. On Windows the viewer is a program without a console of its own, so
// without a standard output the text goes to the console of the program that started it (a
// command prompt), and when there is none either (a shortcut), into a message box.
// The text goes as characters to a console (whatever its code page) and as UTF-8 bytes to a file
// or a pipe.
void PrintForUser(const std::string& text);

// The same for an error, on the standard error; the box, where there is no console, shows it as
// an error.
void PrintErrorForUser(const std::string& text);

}  // namespace tovix::app

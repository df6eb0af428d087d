// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

namespace tovix::app {

// What the controllers of the main window's commands (the history's, the export's) reach of the
// window; the window implements it.
class CommandHost {
public:
    // Runs `command` as the window runs its own: not inside another command (its dialogs and
    // boxes included), not after the window closed; an error that escapes it goes to the error
    // box.
    virtual void RunCommand(const std::function<void()>& command) = 0;
    // The decimal symbol the window shows figures with.
    virtual char DecimalSymbol() const = 0;

protected:
    CommandHost() = default;
    ~CommandHost() = default;
    CommandHost(const CommandHost&) = delete;
    CommandHost& operator=(const CommandHost&) = delete;
};

}  // namespace tovix::app

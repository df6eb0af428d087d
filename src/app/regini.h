// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSettings>
#include <chrono>
#include <memory>

#include "save/services.h"

namespace tovix::app {

// The per-user store of the last loaded save's path. On Windows the registry key
// HKEY_CURRENT_USER\TOVIX with the string value LoadPath; elsewhere the group TOVIX of a
// settings file in the user's configuration directory. No handle stays open between calls.
// A settings file that is not a regular file (a FIFO, a folder) is never opened: it reads as
// empty, and a write to it fails, as one to a file that cannot be written does ("Failed to set
// data for '%s'"). A value that is not text (nor the bytes of a path) raises "Invalid data type
// for '%s'". Reading never waits for the settings file's lock (the settings library takes it
// only to write); a write waits for it at most kLockWait (and, after a write that found it held,
// not at all until one finds it free), then raises "The last folder could not be stored: another
// program holds the settings lock %s".
class RegIni final : public save::SettingsStore {
public:
    // How long a write waits for the lock of a settings file that another program holds.
    static constexpr std::chrono::milliseconds kLockWait{500};

    // The user's own store.
    RegIni();
    // A settings file of the caller's choosing (INI format); used by tests.
    explicit RegIni(QString iniFile);

    std::string ReadString(std::string_view section, std::string_view name,
                           std::string_view defaultValue) override;
    void WriteString(std::string_view section, std::string_view name,
                     std::string_view value) override;

private:
    std::unique_ptr<QSettings> Open() const;

    QString iniFile_;        // empty: the user's own store
    bool lockHeld_ = false;  // the last write found the lock held
};

}  // namespace tovix::app

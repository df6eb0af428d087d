// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "save/services.h"

namespace tovix::app {

// The settings store as the window uses it: its errors never stop the work that reads or writes
// it. A value that cannot be read counts as absent and a store that fails is passed over; each
// such error is kept for the window to show, once per run (per window) for each message, so that a
// broken settings file neither locks the viewer out nor repeats its error at every refresh.
class ReportedStore final : public save::SettingsStore {
public:
    explicit ReportedStore(std::unique_ptr<save::SettingsStore> store);

    std::string ReadString(std::string_view section, std::string_view name,
                           std::string_view defaultValue) override;
    void WriteString(std::string_view section, std::string_view name,
                     std::string_view value) override;

    // The messages of the errors met since the last call that were not shown before in this run.
    std::vector<std::string> TakeNewErrors();

private:
    void Keep(const std::exception& error);

    std::unique_ptr<save::SettingsStore> store_;
    std::set<std::string> reported_;
    std::vector<std::string> pending_;
};

}  // namespace tovix::app

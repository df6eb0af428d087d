// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "save/loadsavefile.h"

namespace tovix::testing {

// The load and scan of a save in one call, as the viewer and tovix-table run them in two steps
// (save::PendingLoad).
inline std::optional<save::ScanResult> LoadAndScan(
    const std::string& saveFileName, save::SaveText& saveText, save::LoadBuffers& buffers,
    save::CountryList& countries, const save::ScanContext& ctx,
    save::SettingsStore* store = nullptr, std::int32_t* ageAtLoad = nullptr) {
    return save::PendingLoad(saveFileName, buffers)
        .Scan(saveText, countries, ctx, store, ageAtLoad);
}

}  // namespace tovix::testing

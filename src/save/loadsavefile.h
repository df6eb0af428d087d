// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "savetext.h"
#include "services.h"

namespace tovix::save {

// Reads the save file `saveFileName` into `saveText`. Returns false (changing nothing) when the
// name is empty, no file exists there, the file has no lines or its first line is not the save
// header. On success, when `store` is given, writes the path as LoadPath in section TOVIX.
// `ageAtLoad`, when given, receives the file age read just before the file was read.
// Raises "Cannot open file %s" when the file exists but cannot be read; errors of the store
// propagate (the text has then already been replaced).
bool LoadSaveFile(const std::string& saveFileName, SaveText& saveText, LoadBuffers& buffers,
                  SettingsStore* store = nullptr, std::int32_t* ageAtLoad = nullptr);

}  // namespace tovix::save

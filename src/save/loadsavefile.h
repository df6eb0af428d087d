// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "savetext.h"
#include "scanner.h"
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

// LoadSaveFile, then, when it succeeds, ScanAllCountries, with the same results, errors and
// effects on `saveText`, `buffers`, `countries` and `store`; nullopt where LoadSaveFile returns
// false. A large file is read on a second thread while this one checks and scans what has
// arrived, so that the scan is done about when the read is: the scan stands when the whole file
// turns out to be one version with CR LF line ends, and is done again otherwise.
std::optional<ScanResult> LoadAndScan(const std::string& saveFileName, SaveText& saveText,
                                      LoadBuffers& buffers, CountryList& countries,
                                      const ScanContext& ctx, SettingsStore* store = nullptr,
                                      std::int32_t* ageAtLoad = nullptr);

}  // namespace tovix::save

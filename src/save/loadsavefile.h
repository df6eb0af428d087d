// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "filestate.h"
#include "savetext.h"
#include "scanner.h"
#include "services.h"

namespace tovix::save {

// Reads the save file `saveFileName` into `saveText`. Returns false (changing nothing) when the
// name is empty, no file exists there (LookAtFile: whatever its time, so a file of 1970 or 2200
// loads), the file has no lines or its first line is not the save header. On success, when `store`
// is given, writes the path as LoadPath in section TOVIX. `ageAtLoad` and `stateAtLoad`, when
// given, receive the file age read just before the version loaded was read (-1 for a time outside
// the DOS date's years) and that version's state; `endAtLoad` where its text ended (TextEnd).
//
// The rule of the read, each part with the place that keeps it:
// - One version: a read counts only when the file kept its identity, size and times from the
//   read's start to its end (ReadHandle::Unchanged in readhandle.cpp; StreamedRead for a large
//   file); otherwise it is read again after kRetryPause (ReadUntilOneVersion, PendingLoad::Scan).
// - Settled: a read stands on its own only when the file's last write lay kSettledAfter (2 s) or
//   more before the read began; a time without a fraction of a second counts as up to two
//   seconds later (SettledBefore and LastChange in filestate.cpp).
// - Confirmed: a read of a file written more recently stands when a second read, kQuietFor
//   (150 ms) later, finds the same text (its length and XXH64 hash, texthash.cpp) in the same
//   state (ConfirmRead in readfile.cpp).
// - Still being written: a text that is no save, or a save that ends inside a block (TextCheck in
//   savetext.h), stands only once a read of it is settled and a second read has found it the
//   same, since a file being emptied can show no bytes while its times are still the old save's
//   (ConfirmRead without onceSame). So a save emptied or half written by the game is "Cannot open
//   file", never "not a save" or an error of its content.
// - Bounded: no read begins later than kReadForAtMost after the load began; then the load raises
//   "Cannot open file %s" (TimeForAnotherRead), unless a file dated in the future has stayed the
//   same all along, which is then what it is (StampedAfter in ConfirmRead).
// - The text: it ends at the first NUL, the rest read only to tell whether anything but NULs
//   follows (LookPastNul in readfile.cpp, CheckedArrival here), and its line ends are made CR LF
//   before it is scanned (NormaliseLines); a large file is scanned as it arrives, and again when
//   its line ends were not all CR LF (PendingLoad::Scan).
// What no reader can tell: a writer frozen inside one write call for longer than the reads take
// to compare (kQuietFor and more), or for longer than kSettledAfter: the bytes of such a file stay
// the same, and so does its state.
// Raises "Cannot open file %s" when the file exists but cannot be opened, or no read stands
// kReadForAtMost after the load began, and "Cannot read file %s" when a read fails once it is
// open; errors of the store propagate (the text has then already been replaced).
bool LoadSaveFile(const std::string& saveFileName, SaveText& saveText, LoadBuffers& buffers,
                  SettingsStore* store = nullptr, std::int32_t* ageAtLoad = nullptr,
                  FileState* stateAtLoad = nullptr, TextEnd* endAtLoad = nullptr);

// The load of a save whose bytes are in memory already (a page's file, a download): the same
// text and the same tests as LoadSaveFile gives a file of these bytes (the text ends at the first
// NUL, the header test, the line ends made CR LF). Returns false, changing nothing, when they are
// no save. Nothing is stored. `endAtLoad`, when given, receives where the text ended (TextEnd),
// as LoadSaveFile's.
bool LoadSaveBytes(std::string_view bytes, SaveText& saveText, LoadBuffers& buffers,
                   TextEnd* endAtLoad = nullptr);

class StreamedRead;

// LoadSaveFile, then, when it succeeds, ScanAllCountries, with the same results, errors and
// effects on the text, `buffers` and the store; Scan gives nullopt where LoadSaveFile returns
// false, and its result's `end` tells where the text ended. The records hold the table when there
// is one, and are empty when there is none or an error is raised. The constructor begins the load
// (a large file starts to arrive on a second thread at once), so that the caller can make ready
// for the scan meanwhile, such as reading the name table; Scan raises the errors of the opening
// too. A large file is read on a thread of its own while this one checks and scans what has
// arrived, so that the scan is done about when the read is: the scan stands when the whole file
// turns out to be one version with CR LF line ends, and is done again otherwise. `buffers` must
// outlive the load.
class PendingLoad {
public:
    PendingLoad(std::string saveFileName, LoadBuffers& buffers);
    ~PendingLoad();
    PendingLoad(const PendingLoad&) = delete;
    PendingLoad& operator=(const PendingLoad&) = delete;

    // Once only.
    std::optional<ScanResult> Scan(SaveText& saveText, CountryList& countries,
                                   const ScanContext& ctx, SettingsStore* store = nullptr,
                                   std::int32_t* ageAtLoad = nullptr,
                                   FileState* stateAtLoad = nullptr);

private:
    std::string saveFileName_;
    LoadBuffers& buffers_;
    // Read before the bytes; -1 also for a time outside the DOS date's years.
    std::int32_t age_ = -1;
    std::exception_ptr openError_;
    // Before the read, so that its memory outlives the thread that reads into it.
    SaveText streamed_;  // the caller's text stays as it is until the load has succeeded
    std::unique_ptr<StreamedRead> read_;
};

}  // namespace tovix::save

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/tablestate.h"
#include "save/filestate.h"
#include "save/savetext.h"
#include "save/services.h"
#include "table/history.h"

namespace tovix::app {

// The open / refresh / auto-refresh cycle, without a window: each operation says what happened
// and the caller shows it. The table is rebuilt only when the save's file age or state differs
// from the one recorded at the last completed rebuild. A rebuild scans into a list of its own and
// replaces the country list only when the scan completed, so painting and presses in the
// meantime see the previous, complete table. The scan reports its progress to `progress`,
// which may let the event loop run; the caller must not start another operation meanwhile.
// Errors (of the store, of reading, of the scan) propagate to the caller; the state then stays
// as the interrupted work left it, so the next refresh tries again. A rebuild that replaces a
// table of the same save compares the two (TableState::Changes); one of another save forgets
// the changes. Every table of the same save is a point of its history, kept in memory only; a
// table of another save starts a new history.
class RefreshCycle {
public:
    enum class Outcome {
        Idle,         // nothing to do: no save chosen yet, or auto-refresh is off
        InvalidFile,  // missing or not a save file; nothing changed
        Unchanged,    // loaded, with the file age of the last rebuild; the table stays
        Rebuilt,      // the country list was replaced and sorted, and the changes compared
        Cancelled,    // a cancel request stopped the rebuild; the table stays
    };

    // `appDir` is the program's folder, ending in its separator.
    RefreshCycle(TableState& state, save::SettingsStore& regIni, save::Progress& progress,
                 std::string appDir);

    // Reads the name table beside the program, when there is one (at start). Without it, the
    // names come from the nearest table in or above the folder of a save that loads, read
    // once. Raises the table's errors.
    void LoadNamesBesideProgram();

    // The folder of the save that last loaded, where the open dialog starts: the stored path up
    // to and including its last separator, empty when there is none. Raises the store's errors.
    std::string OpenDirectory() const;
    // Reads the save chosen in the open dialog and rebuilds whatever its age; it is watched from
    // then on. While a table is shown, a save that fails (no save, an error) leaves the table's
    // save the watched one, with the version last read; without a table, it is watched all the
    // same, and the next refresh tries it again.
    Outcome Open(std::string saveFileName);
    // Reads the save again and rebuilds when its age or state changed.
    Outcome Refresh();
    // The program became the active application: refreshes when a save has been chosen and
    // auto-refresh is on.
    Outcome Activated(bool autoRefreshOn);

    // What reading more saves into the history did.
    struct Added {
        std::size_t saves = 0;  // added to the history
        std::vector<table::HistoryFailure> failures;
        std::vector<table::HistoryDuplicate> duplicates;  // saves the history held already
        bool cancelled = false;  // a cancel request stopped it; the saves read before stay
    };
    // The history of the save the table shows: its tables since it was opened, and the saves
    // added to it, earliest first.
    const table::History& History() const { return history_; }
    // Reads the saves at `paths`, saves of the same campaign, into the history, one after the
    // other, with the table's names; never stores a path. The progress is "Adding save 2 of 5".
    Added AddSaves(const std::vector<std::string>& paths);

    // True while a rebuild is scanning, or saves are being added.
    bool Rebuilding() const { return rebuilding_; }
    // Asks a running rebuild or addition to stop at its next progress point.
    void RequestCancel() { cancelRequested_ = true; }

    const std::string& SaveFileName() const { return saveFileName_; }
    // The country blocks that the last completed scan passed over (a save not in the expected
    // order): countries the save holds that the table lacks.
    std::size_t SkippedCountries() const { return skippedCountries_; }
    // Where the text of the last completed scan ended (save::TextEndWarnings).
    const save::TextEnd& LoadedTextEnd() const { return textEnd_; }
    std::int32_t LoadedFileAge() const { return loadedFileAge_; }
    // The state of the version of the save that the table was read from; nothing before.
    const std::optional<save::FileState>& LoadedState() const { return loadedState_; }

private:
    class CancellingProgress;
    struct Cancelled {};

    // Scans with `scan(countries, context, ageAtLoad, stateAtLoad)`, which gives the scan's
    // result (nullopt when the file is no save) and the age and state of the version it read,
    // and makes the table of it.
    template <typename Scan>
    Outcome RebuildWith(Scan scan);
    // Until a name table has been read: reads the one nearest to the save, if any; true when
    // it did.
    bool ReadNamesNearSave();
    // Reads the table FindNameTable gives for `savePath` (empty: beside the program only);
    // true when there was one.
    bool ReadNames(const std::string& savePath);

    TableState& state_;
    save::SettingsStore& regIni_;
    save::Progress& progress_;
    const std::string appDir_;
    bool namesRead_ = false;

    std::string saveFileName_;
    // The version of the save the table was read from: its age, and its state for a save
    // written again within the same two-second step of the age or at a time the age cannot
    // hold (its age is then always -1).
    std::int32_t loadedFileAge_ = -1;
    std::optional<save::FileState> loadedState_;
    std::size_t skippedCountries_ = 0;
    save::TextEnd textEnd_;
    std::string tablePath_;  // the save that the country list was read from
    // The last table in the order the save lists its countries, for the next comparison: two
    // countries of one tag are matched by their places in the save, whatever order the table
    // was sorted in meanwhile.
    save::CountryList savedOrder_;
    save::SaveText saveText_;
    save::LoadBuffers buffers_;  // kept from refresh to refresh: each read reuses its memory

    table::History history_;

    bool rebuilding_ = false;
    bool cancelRequested_ = false;
};

}  // namespace tovix::app

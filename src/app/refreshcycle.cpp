// SPDX-License-Identifier: GPL-3.0-or-later
#include "refreshcycle.h"

#include <optional>
#include <string>
#include <utility>

#include "app/flagscope.h"
#include "save/fileage.h"
#include "save/loadsavefile.h"
#include "save/nametable.h"
#include "save/scanner.h"

namespace tovix::app {

// Passes the scanner's progress on and stops the scan at the next progress point once a cancel
// was requested (the user closed the window).
class RefreshCycle::CancellingProgress final : public save::Progress {
public:
    CancellingProgress(save::Progress& progress, const bool& cancel)
        : progress_(progress), cancel_(cancel) {}
    void SetStatus(std::string_view text) override { progress_.SetStatus(text); }
    void ProcessEvents() override {
        progress_.ProcessEvents();
        if (cancel_) throw Cancelled{};
    }

private:
    save::Progress& progress_;
    const bool& cancel_;
};

RefreshCycle::RefreshCycle(TableState& state, save::SettingsStore& regIni, save::Progress& progress,
                           std::string appDir)
    : state_(state), regIni_(regIni), progress_(progress), appDir_(std::move(appDir)) {}

void RefreshCycle::LoadNamesBesideProgram() {
    ReadNames("");  // no save yet: the table beside the program, if any
}

bool RefreshCycle::ReadNamesNearSave() {
    return !namesRead_ && ReadNames(saveFileName_);
}

bool RefreshCycle::ReadNames(const std::string& savePath) {
    const std::string table = save::FindNameTable(appDir_, savePath);
    if (table.empty()) return false;
    // Read once, also when the table turns out malformed: the error is shown once, and the
    // entries before the fault give names.
    namesRead_ = true;
    save::LoadCountryNames(table, state_.CountryNames);
    return true;
}

std::string RefreshCycle::OpenDirectory() const {
    const std::string loadPath =
        regIni_.ReadString(save::kSettingsSection, save::kLoadPathName, "");
    // A value longer than any path can be names no folder.
    if (loadPath.size() > save::kLongestPath) return {};
    const std::size_t cut = loadPath.find_last_of("\\/:");
    return cut == std::string::npos ? std::string() : loadPath.substr(0, cut + 1);
}

RefreshCycle::Outcome RefreshCycle::Open(std::string saveFileName) {
    // While a table is shown, the save it was read from stays the watched one until the chosen
    // one has made a table of its own: a file picked by mistake costs one message, not the
    // refreshes of the table's save. Without a table, the chosen save is watched at once, so
    // that the next refresh tries it again (the game may not have written it yet).
    struct Watched {
        std::string saveFileName;
        std::int32_t loadedFileAge;
        std::optional<save::FileState> loadedState;
    };
    std::optional<Watched> table;
    if (!tablePath_.empty()) table = Watched{saveFileName_, loadedFileAge_, loadedState_};
    const auto backToTable = [this, &table] {
        if (!table) return;
        saveFileName_ = std::move(table->saveFileName);
        loadedFileAge_ = table->loadedFileAge;
        loadedState_ = std::move(table->loadedState);
    };
    saveFileName_ = std::move(saveFileName);
    loadedFileAge_ = 0;
    loadedState_.reset();  // no file is in no state, so the refresh rebuilds
    Outcome outcome = Outcome::Idle;
    try {
        outcome = Refresh();
    } catch (...) {
        backToTable();
        throw;
    }
    if (outcome != Outcome::Rebuilt) backToTable();
    return outcome;
}

RefreshCycle::Outcome RefreshCycle::Refresh() {
    // A save that changed since the table was read is rebuilt whatever the load finds, so it is
    // read and scanned at once (a large one on two threads). Its names are read while it starts
    // to arrive, before the scan. Besides the age of the old program, which changes in steps of
    // two seconds, the save's size and fine-grained times tell: a save written again within the
    // same step is rebuilt too, and so is a save whose time lies outside the age's years (its age
    // is always -1).
    if (const std::optional<save::FileState> state = save::LookAtFile(saveFileName_);
        state && (save::FileAge(saveFileName_) != loadedFileAge_ || state != loadedState_)) {
        save::PendingLoad load(saveFileName_, buffers_);
        ReadNamesNearSave();
        return RebuildWith([this, &load](save::CountryList& scanned,
                                         const save::ScanContext& context, std::int32_t& ageAtLoad,
                                         save::FileState& stateAtLoad) {
            return load.Scan(saveText_, scanned, context, &regIni_, &ageAtLoad, &stateAtLoad);
        });
    }
    std::int32_t ageAtLoad = -1;
    save::FileState stateAtLoad;
    save::TextEnd endAtLoad;
    if (!save::LoadSaveFile(saveFileName_, saveText_, buffers_, &regIni_, &ageAtLoad, &stateAtLoad,
                            &endAtLoad)) {
        return Outcome::InvalidFile;
    }
    // Names found only now show at once, whether or not the save changed.
    const bool namesNew = ReadNamesNearSave();
    // The version read, not the file after the rebuild: a save written by the game while the
    // table is rebuilt is then picked up by the next refresh.
    if (ageAtLoad == loadedFileAge_ && stateAtLoad == loadedState_ && !namesNew) {
        return Outcome::Unchanged;
    }
    return RebuildWith([this, ageAtLoad, stateAtLoad, endAtLoad](
                           save::CountryList& scanned, const save::ScanContext& context,
                           std::int32_t& ageRead, save::FileState& stateRead) {
        ageRead = ageAtLoad;
        stateRead = stateAtLoad;
        save::ScanResult result = save::ScanAllCountries(saveText_, scanned, context);
        result.end = endAtLoad;
        return std::optional<save::ScanResult>(result);
    });
}

RefreshCycle::Outcome RefreshCycle::Activated(bool autoRefreshOn) {
    if (saveFileName_.empty() || !autoRefreshOn) return Outcome::Idle;
    return Refresh();
}

template <typename Scan>
RefreshCycle::Outcome RefreshCycle::RebuildWith(Scan scan) {
    FlagScope rebuilding(rebuilding_);
    cancelRequested_ = false;

    save::CountryList scanned;
    CancellingProgress progress(progress_, cancelRequested_);
    const save::ScanContext context{state_.CountryNames, state_.MarkedTags, progress};
    std::optional<save::ScanResult> result;
    // The version read, not the file after the rebuild: a save written by the game while the
    // table is rebuilt is then picked up by the next refresh.
    std::int32_t ageAtLoad = -1;
    save::FileState stateAtLoad;
    try {
        result = scan(scanned, context, ageAtLoad, stateAtLoad);
    } catch (const Cancelled&) {
        return Outcome::Cancelled;
    }
    if (!result) return Outcome::InvalidFile;
    progress_.SetStatus("Finished!");

    // Marks changed while the scan ran apply to the whole new table.
    for (save::TCountryRec& rec : scanned.Records()) {
        rec.Marked = state_.MarkedTags.Contains(rec.Tag);
    }
    // Only a table of the same save is compared; another save starts afresh, its history too.
    table::HistorySave point =
        table::SaveOfTable(saveFileName_, scanned, *result, stateAtLoad.written, saveText_.Whole());
    if (!tablePath_.empty() && tablePath_ == saveFileName_) {
        state_.Changes.Compare(std::move(savedOrder_), scanned);
        state_.Changes.SortDisappeared(state_.SortOrder);
    } else {
        state_.Changes.Clear();
        history_ = {};
    }
    // The same text read again (names found meanwhile, a save written unchanged) is no point
    // of its own, nor is a file of a header and NULs.
    if (!history_.SameSave(point) && !table::HeaderAndNulsOnly(scanned, *result)) {
        history_.Add(std::move(point));
    }
    savedOrder_ = scanned;
    tablePath_ = saveFileName_;
    state_.Countries.Swap(scanned);
    order::SortCountries(state_.Countries, state_.SortOrder);
    skippedCountries_ = result->skippedCountries;
    textEnd_ = result->end;
    loadedFileAge_ = ageAtLoad;
    loadedState_ = stateAtLoad;
    return Outcome::Rebuilt;
}

RefreshCycle::Added RefreshCycle::AddSaves(const std::vector<std::string>& paths) {
    FlagScope rebuilding(rebuilding_);
    cancelRequested_ = false;
    // The panel says which save is read; the scan's own texts would hide that.
    class QuietProgress final : public save::Progress {
    public:
        explicit QuietProgress(save::Progress& progress) : progress_(progress) {}
        void SetStatus(std::string_view) override {}
        void ProcessEvents() override { progress_.ProcessEvents(); }

    private:
        save::Progress& progress_;
    };
    CancellingProgress cancelling(progress_, cancelRequested_);
    QuietProgress quiet(cancelling);
    Added added;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        progress_.SetStatus("Adding save " + std::to_string(i + 1) + " of " +
                            std::to_string(paths.size()));
        progress_.ProcessEvents();
        if (cancelRequested_) {
            added.cancelled = true;
            break;
        }
        table::History read;
        try {
            read = table::History::Read({paths[i]}, state_.CountryNames, quiet);
        } catch (const Cancelled&) {
            added.cancelled = true;
            break;
        }
        for (const table::HistoryFailure& failure : read.Failures()) {
            added.failures.push_back(failure);
        }
        for (const table::HistorySave& save : read.Saves()) {
            if (const table::HistorySave* same = history_.SameSave(save)) {
                added.duplicates.push_back({save.path, same->path});
                continue;
            }
            history_.Add(save);
            ++added.saves;
        }
    }
    return added;
}

}  // namespace tovix::app

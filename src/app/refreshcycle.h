#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "app/prompts.h"
#include "order/markedtags.h"
#include "order/sortorder.h"
#include "save/countryrec.h"
#include "save/nametable.h"
#include "save/savetext.h"
#include "save/services.h"

namespace tovix::app {

// The lists and the order that the main window owns and the whole program works on.
struct TableState {
    explicit TableState(const save::CaseFold& fold) : CountryNames(fold), MarkedTags(fold) {}

    save::CountryList Countries;
    save::CountryNames CountryNames;
    order::MarkedTags MarkedTags;
    order::SortOrder SortOrder;
};

// What the cycle needs of the window: the auto-refresh switch, the status panel and the event
// loop (the scanner's progress points), and the grid.
class CycleView : public save::Progress {
public:
    virtual bool AutoRefreshOn() const = 0;
    virtual void FillGrid() = 0;
    virtual void SizeColumns() = 0;
};

// The open / refresh / auto-refresh cycle. The table is rebuilt only when the save's file age
// differs from the one recorded at the last completed rebuild. A rebuild scans into a list of
// its own and replaces the country list only when the scan completed, so painting and presses
// in the meantime see the previous, complete table. While a refresh runs (its dialogs included),
// further open, refresh and activation requests are ignored.
class RefreshCycle {
public:
    RefreshCycle(TableState& state, save::SettingsStore& regIni, Prompts& prompts, CycleView& view);

    void btnOpenClick();
    void btnRefreshClick();
    void FormActivate();

    // True while a refresh or the open command is running.
    bool Busy() const { return busy_; }
    bool Rebuilding() const { return rebuilding_; }
    // Asks a running rebuild to stop at its next progress point; the table stays as it was.
    void RequestCancel() { cancelRequested_ = true; }

    const std::string& SaveFileName() const { return saveFileName_; }
    std::int32_t LoadedFileAge() const { return loadedFileAge_; }

private:
    class CancellingProgress;
    struct Cancelled {};

    void Refresh();
    void RebuildTable(std::int32_t ageAtLoad);
    // Runs a handler's work and shows any error it raises in the error box.
    template <typename Work>
    void Guarded(Work&& work);

    TableState& state_;
    save::SettingsStore& regIni_;
    Prompts& prompts_;
    CycleView& view_;

    std::string saveFileName_;
    std::int32_t loadedFileAge_ = -1;
    save::SaveText saveText_;
    save::LoadBuffers buffers_;

    bool busy_ = false;
    bool rebuilding_ = false;
    bool cancelRequested_ = false;
};

}  // namespace tovix::app

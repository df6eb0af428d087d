#include "refreshcycle.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <new>

#include "save/error.h"
#include "save/loadsavefile.h"
#include "save/scanner.h"

namespace tovix::app {

namespace {

const QString kInvalidFile = QStringLiteral("Invalid File Type or File do not Exist!");

// Resets a flag on every way out of a scope.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
};

// Everything up to and including the last "\", "/" or ":"; empty when there is none.
std::string DirectoryPart(const std::string& path) {
    const std::size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

}  // namespace

// Passes the scanner's progress on to the window and stops the scan at the next progress point
// once a cancel was requested (the user closed the window).
class RefreshCycle::CancellingProgress final : public save::Progress {
public:
    CancellingProgress(CycleView& view, const bool& cancel) : view_(view), cancel_(cancel) {}
    void SetStatus(std::string_view text) override { view_.SetStatus(text); }
    void ProcessEvents() override {
        view_.ProcessEvents();
        if (cancel_) throw Cancelled{};
    }

private:
    CycleView& view_;
    const bool& cancel_;
};

RefreshCycle::RefreshCycle(TableState& state, save::SettingsStore& regIni, Prompts& prompts,
                           CycleView& view)
    : state_(state), regIni_(regIni), prompts_(prompts), view_(view) {}

template <typename Work>
void RefreshCycle::Guarded(Work&& work) {
    // No exception may cross the event loop: every error ends the handler here and is shown.
    try {
        work();
    } catch (const std::bad_alloc&) {
        prompts_.ShowError(QStringLiteral("Out of memory."));
    } catch (const std::exception& e) {
        prompts_.ShowError(QString::fromLocal8Bit(ErrorBoxText(e.what())));
    }
}

void RefreshCycle::btnOpenClick() {
    if (busy_) return;
    FlagScope busy(busy_);
    Guarded([this] {
        const std::string loadPath =
            regIni_.ReadString(save::kSettingsSection, save::kLoadPathName, "");
        OpenFileRequest request;
        request.title = QStringLiteral("Open Game");
        request.filters = {QStringLiteral("Europa Universalis Game (*.eug)"),
                           QStringLiteral("All Files (*.*)")};
        request.initialFileName =
            QFile::decodeName(QByteArray::fromStdString(DirectoryPart(loadPath))) +
            QStringLiteral("*.eug");
        request.defaultSuffix = QStringLiteral("eug");
        const std::optional<QString> chosen = prompts_.AskOpenFile(request);
        if (!chosen) return;
        // Stored and shown with the system's own separators ("\" on Windows).
        saveFileName_ = QFile::encodeName(QDir::toNativeSeparators(*chosen)).toStdString();
        loadedFileAge_ = 0;  // no existing file has age 0, so the refresh rebuilds
        Refresh();
    });
}

void RefreshCycle::btnRefreshClick() {
    if (busy_) return;
    FlagScope busy(busy_);
    Guarded([this] { Refresh(); });
}

void RefreshCycle::FormActivate() {
    if (busy_) return;
    if (!saveFileName_.empty() && view_.AutoRefreshOn()) btnRefreshClick();
}

void RefreshCycle::Refresh() {
    std::int32_t ageAtLoad = -1;
    if (!save::LoadSaveFile(saveFileName_, saveText_, buffers_, &regIni_, &ageAtLoad)) {
        prompts_.ShowMessage(kInvalidFile);
        return;
    }
    // The age read as the file was read, not after the rebuild: a save written by the game
    // while the table is rebuilt is then picked up by the next refresh.
    if (ageAtLoad != loadedFileAge_) RebuildTable(ageAtLoad);
}

void RefreshCycle::RebuildTable(std::int32_t ageAtLoad) {
    FlagScope rebuilding(rebuilding_);
    cancelRequested_ = false;

    save::CountryList scanned;
    CancellingProgress progress(view_, cancelRequested_);
    const save::ScanContext context{state_.CountryNames, state_.MarkedTags, progress};
    try {
        save::ScanAllCountries(saveText_, scanned, context);
    } catch (const Cancelled&) {
        return;
    }
    view_.SetStatus("Finished!");

    // Marks changed while the scan ran apply to the whole new table.
    for (save::TCountryRec& rec : scanned.Records()) {
        rec.Marked = state_.MarkedTags.Contains(rec.Tag);
    }
    state_.Countries.Swap(scanned);
    order::SortCountries(state_.Countries, state_.SortOrder);
    view_.FillGrid();
    view_.SizeColumns();
    loadedFileAge_ = ageAtLoad;
}

}  // namespace tovix::app

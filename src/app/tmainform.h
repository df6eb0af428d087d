// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/commandhost.h"
#include "app/heldprompts.h"
#include "app/prompts.h"
#include "app/qtservices.h"
#include "app/refreshcycle.h"
#include "app/reportedstore.h"
#include "app/savewatch.h"
#include "app/statuspanel.h"
#include "app/switchback.h"
#include "app/tableexport.h"
#include "app/tablestate.h"
#include "order/countryfilter.h"
#include "order/presses.h"
#include "table/tablechanges.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QToolBar;

namespace tovix::view {
class CountryGrid;
class CountryModel;
}  // namespace tovix::view

namespace tovix::app {

class HistoryCommands;
class HistoryWindow;
class TaboutForm;
class WidthFit;

// The main window: tool bar, the country grid and the status bar, and the lists the program
// works on. It runs the open / refresh cycle and shows what each step of it did; its handlers
// carry the names of the events they serve. The status bar's texts (WindowStatus), the
// history's commands (HistoryCommands) and the table's export (TableExportCommand) are parts of
// their own; the commands reach the window as their CommandHost.
class TmainForm final : public QMainWindow, private save::Progress, private CommandHost {
    Q_OBJECT

public:
    // `prompts` shows the modal windows; `regIni` is the store of the last loaded path;
    // `appDir` is the program's directory with a trailing separator, where the name table lives.
    TmainForm(Prompts& prompts, std::unique_ptr<save::SettingsStore> regIni, QString appDir,
              QWidget* parent = nullptr);
    ~TmainForm() override;

    // How often, at most, the scan lets the event loop run; 0 runs it at every progress point.
    void SetEventInterval(int milliseconds) { eventIntervalMs_ = milliseconds; }
    // Where the user's regional decimal symbol comes from, read at start and whenever the
    // system announces a change of the regional settings.
    void SetDecimalSymbolSource(std::function<char()> source);
    // Where the symbols of an export for spreadsheet programs come from, read at each export.
    void SetSpreadsheetSymbolsSource(std::function<table::SpreadsheetSymbols()> source) {
        export_->SetSpreadsheetSymbolsSource(std::move(source));
    }

    const TableState& State() const { return state_; }
    const RefreshCycle& Cycle() const { return cycle_; }
    view::CountryGrid* Grid() const { return grid_; }
    view::CountryModel* Model() const;
    TaboutForm* AboutForm() const { return aboutForm_; }
    HistoryWindow* HistoryForm() const;
    QString StatusText() const;
    QString FileStatusText() const;
    // The second panel's text as it is shown in the panel's present width.
    QString ShownFileStatusText() const;
    // "12 of 207 shown" while a filter is active, else empty.
    QString FilterStatusText() const;
    QLineEdit* FilterEdit() const { return filterEdit_; }
    // "sorted by change in Treasury" while the table is sorted by a change, else empty.
    QString SortStatusText() const;

    // Opens the save at `path` (a full path, as the core takes it) as Open would, once the
    // window's first activation has passed, so that the activation is not taken for the player
    // switching back; or a moment after the window first shows, when no activation comes (a
    // window manager may keep a new window in the background).
    void OpenAtStart(std::string path);
    // How long OpenAtStart waits for the first activation after the window first shows.
    void SetActivationWait(int milliseconds) { activationWaitMs_ = milliseconds; }

    // What the watch on the save measures time with (tests make it their own); from the next
    // save it follows.
    void SetWatchTiming(SaveWatch::Timing timing) { saveWatch_.SetTiming(std::move(timing)); }

    // The window's outer size, frame included, when it is first shown.
    static constexpr QSize kOuterSize{597, 393};

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // A save dropped on the window opens as one chosen in the Open dialog.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void FormCreate();
    void FormClose();
    void BuildWindow();
    // Once the window manager has framed the window: the outer size becomes kOuterSize and the
    // window is centred on the screen again.
    void FitFirstOuterSize();
    QAction* AddToolAction(const char* objectName, const QIcon& icon, const QString& text,
                           const QString& tip, const QKeySequence& shortcut);

    // Handlers.
    void btnOpenClick();
    void btnRefreshClick();
    // Opens the save at `path`; runs inside a command.
    void OpenSave(const std::string& path);
    // The save waiting for the first activation, if any, opened now.
    void OpenPending();
    void FormActivate();
    // The save changed on disk while auto-refresh is on (SaveWatch): the refresh, or one after
    // the running command or the open dialog or box. While the player is in another program it
    // shows no box: the status panel says that the read failed, and the box waits for the next
    // switch back, whose own read tells anew.
    void SaveChanged();
    // After each command: the watch follows the save of the cycle, knowing the version the table
    // shows, while auto-refresh is on; a change seen meanwhile is refreshed now.
    void FollowSave();
    void btnAboutClick();
    void GridMouseDown(int column, int row, bool secondOfDoubleClick);
    // The filter field: Ctrl+F shows it, typing filters, Escape clears and hides it.
    void ShowFilter();
    void HideFilter();
    void FilterChanged(const QString& text);
    // The cell menu of a figure column: sorting by the change of its figure.
    void AddChangeSortEntries(QMenu* menu, int column);
    void SortByChange(int column, bool risesFirst);
    // Sorts the table in the order it is shown in: by a change when the player chose one,
    // otherwise by the sort order alone.
    void SortShown(save::CountryList& countries, const order::SortOrder& order) const;

    // CommandHost: runs a command: not inside another one (its dialogs and boxes included), not
    // after the window closed; errors go to the error box. A close requested meanwhile is
    // carried out at the end.
    void RunCommand(const std::function<void()>& command) override;
    char DecimalSymbol() const override { return decimalSymbol_; }
    // Runs a piece of work and shows any error that escapes it in the error box.
    template <typename Work>
    void ShowErrors(Work&& work);
    // Shows what a step of the cycle that read the save at `path` did.
    void Show(RefreshCycle::Outcome outcome, const std::string& path);
    // Runs a step of the cycle that reads the save at `path` and shows what it did; when the
    // read fails, the second panel names that file and the table still shown.
    template <typename Read>
    void ShowRead(const std::string& path, Read&& read);
    void ShowReadFailed(const std::string& path);
    // Refreshes the watched save: by F5, or on `activated` (the player switching back).
    void RefreshWith(bool activated);
    // The settings store's errors not shown before in this run, each in the error box. A value
    // that cannot be read counts as absent and a failed store is passed over: neither stops the
    // work, and a broken settings file does not repeat its error at every refresh.
    void ShowSettingsErrors();

    void FillGrid();
    void SizeColumns();

    // save::Progress: the scan's status texts and its yields to the event loop.
    void SetStatus(std::string_view text) override;
    void ProcessEvents() override;
    // Puts the latest status text on the panel, before events run or a box is shown.
    void ShowPendingStatus();

    // The player switching back from another program, told apart from the program's own windows;
    // every prompt is one of them.
    SwitchBack switchBack_;
    OwnWindowPrompts ownWindowPrompts_;
    HeldPrompts heldPrompts_;  // a refresh of the save watch holds its boxes while inactive
    Prompts& prompts_;
    QToolBar* toolBar_ = nullptr;
    view::CountryGrid* grid_ = nullptr;
    QLabel* emptyHint_ = nullptr;  // how to start, until the first table
    WidthFit* widthFit_ = nullptr;
    QWidget* filterBar_ = nullptr;
    QLineEdit* filterEdit_ = nullptr;
    QAction* showChangesAction_ = nullptr;
    QAction* openAction_ = nullptr;
    QAction* refreshAction_ = nullptr;
    QAction* autoRefreshAction_ = nullptr;
    QAction* aboutAction_ = nullptr;
    QAction* exportAction_ = nullptr;
    QAction* historyAction_ = nullptr;
    QAction* addSavesAction_ = nullptr;
    QAction* exportHistoryAction_ = nullptr;
    TaboutForm* aboutForm_ = nullptr;

    QtCaseFold caseFold_;
    TableState state_;
    ReportedStore regIni_;  // its errors shown once per run (ShowSettingsErrors)
    RefreshCycle cycle_;
    SaveWatch saveWatch_;
    bool watchRefreshPending_ = false;  // the save changed while a refresh could not start
    order::GridPresses presses_;
    order::CountryFilter filter_{caseFold_};
    table::ChangeSort changeSort_;
    std::function<char()> decimalSymbolSource_ = SystemDecimalSymbol;
    char decimalSymbol_ = '.';

    int eventIntervalMs_ = 10;
    int activationWaitMs_ = 500;
    QElapsedTimer sinceEvents_;
    std::unique_ptr<WindowStatus> status_;
    std::unique_ptr<TableExportCommand> export_;
    std::unique_ptr<HistoryCommands> history_;
    bool outerSizeFitted_ = false;
    std::optional<std::string> pendingOpen_;  // OpenAtStart's save, until it is opened
    std::optional<std::string> draggedFile_;  // the file of a drag over the window
    bool shownOnce_ = false;
    bool commandRunning_ = false;
    bool closePending_ = false;
    bool closed_ = false;
};

}  // namespace tovix::app

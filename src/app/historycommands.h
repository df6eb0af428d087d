// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <cstddef>
#include <functional>

#include "app/refreshcycle.h"
#include "save/scanner.h"

class QAction;
class QWidget;

namespace tovix::app {

class CommandHost;
class HistoryWindow;
class Prompts;
class WindowStatus;

// The main window's commands on the save's history: the History window (shown beside the main
// window the first time), Add saves (Escape or the window's Cancel stops it, and one box lists
// the saves that could not be added) and Export history.
class HistoryCommands final : public QObject {
    Q_OBJECT

public:
    // The main window's actions of the three commands.
    struct Actions {
        QAction* history = nullptr;
        QAction* addSaves = nullptr;
        QAction* exportHistory = nullptr;
    };

    // `window` is the main window, the History window's parent; `marked` its marked tags.
    HistoryCommands(CommandHost& host, QWidget& window, Prompts& prompts, RefreshCycle& cycle,
                    WindowStatus& status, const save::TagSet& marked, Actions actions);

    HistoryWindow* Window() const { return historyWindow_; }
    // The chart follows the table: a new point, a mark, the decimal symbol.
    void Redraw(char decimalSymbol);
    // The progress panel now says `progress`: while saves are added, the History window too.
    void ProgressShown(const QString& progress);

protected:
    // While saves are added, Escape in any of the program's windows stops it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Runs the command as the main window runs its own; given in the History window, its
    // dialogs and boxes stand over the History window, which is in front after them.
    void RunCommand(const std::function<void()>& command);
    // History: the chart window of the save's history.
    void btnHistoryClick();
    // Add saves: more saves of the campaign read into the history.
    void AddSavesClick();
    void AddSaves();
    // Export history: the history in the long form of tovix-table --history.
    void ExportHistoryClick();
    void ExportHistory();
    // One box for the saves that could not be added or were in the history already.
    void ShowAddedProblems(const RefreshCycle::Added& added, std::size_t chosen);

    CommandHost& host_;
    QWidget& window_;
    Prompts& prompts_;
    RefreshCycle& cycle_;
    WindowStatus& status_;
    Actions actions_;
    HistoryWindow* historyWindow_ = nullptr;
    bool adding_ = false;        // saves are being added to the history
    bool historyShown_ = false;  // the history window has been placed
};

}  // namespace tovix::app

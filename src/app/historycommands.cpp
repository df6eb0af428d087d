// SPDX-License-Identifier: GPL-3.0-or-later
#include "historycommands.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QScreen>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/commandhost.h"
#include "app/flagscope.h"
#include "app/historywindow.h"
#include "app/prompts.h"
#include "app/qtservices.h"
#include "app/statuspanel.h"
#include "app/tableexport.h"
#include "save/error.h"

namespace tovix::app {

// Connects the three history actions to their handlers and owns the flow from a click to the
// result on screen. Add and export go through RunCommand to the host, then ask for files through
// prompts_, work on cycle_ and report to both the status panel and the History window. The flag
// adding_ ties these together: while it is set, progress is passed on and Escape or Cancel reaches
// the cycle. The references are kept, not copied, so what they refer to must outlive this object.
HistoryCommands::HistoryCommands(CommandHost& host, QWidget& window, Prompts& prompts,
                                 RefreshCycle& cycle, WindowStatus& status,
                                 const save::TagSet& marked, Actions actions)
    : host_(host),
      window_(window),
      prompts_(prompts),
      cycle_(cycle),
      status_(status),
      actions_(actions) {
    connect(actions_.history, &QAction::triggered, this, &HistoryCommands::btnHistoryClick);
    connect(actions_.addSaves, &QAction::triggered, this, &HistoryCommands::AddSavesClick);
    connect(actions_.exportHistory, &QAction::triggered, this,
            &HistoryCommands::ExportHistoryClick);
    historyWindow_ = new HistoryWindow(cycle_.History(), marked, &window_);
    historyWindow_->AddCommands(actions_.addSaves, actions_.exportHistory);
    historyWindow_->SetPrompts(prompts_);
    connect(historyWindow_, &HistoryWindow::CancelRequested, this, [this] {
        // Outside an add the request is dropped, so it can't cancel other work of the cycle.
        if (adding_) cycle_.RequestCancel();
    });
}

void HistoryCommands::Redraw(char decimalSymbol) {
    historyWindow_->Redraw(decimalSymbol);
}

void HistoryCommands::ProgressShown(const QString& progress) {
    if (adding_) historyWindow_->SetAdding(true, progress);
}

bool HistoryCommands::eventFilter(QObject* watched, QEvent* event) {
    // The filter sits on the application object, so it sees keys meant for any widget. Returning
    // true consumes Escape before the focused widget gets it.
    if (adding_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        cycle_.RequestCancel();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void HistoryCommands::btnHistoryClick() {
    // AddSaves calls this directly too, where the action's own disabled state would not stop it.
    if (!actions_.history->isEnabled()) return;
    historyWindow_->Redraw(host_.DecimalSymbol());
    // Placed once only; later calls leave the window where the player moved it.
    if (!historyShown_) {
        // First shown a little below and right of the main window, whole on its screen.
        historyShown_ = true;
        QRect placed(window_.frameGeometry().topLeft() + QPoint(40, 40), historyWindow_->size());
        if (const QScreen* shown = window_.screen()) {
            const QRect room = shown->availableGeometry();
            // Right and bottom are limited first, left and top last, so a window larger than the
            // screen keeps its top left corner visible. On a screen spanning 0 to 1919, a window
            // 800 wide placed at 1400 has its right edge at 2199; moving that to 1919 puts the
            // left at 1120.
            placed.moveRight(std::min(placed.right(), room.right()));
            placed.moveBottom(std::min(placed.bottom(), room.bottom()));
            placed.moveLeft(std::max(placed.left(), room.left()));
            placed.moveTop(std::max(placed.top(), room.top()));
        }
        historyWindow_->move(placed.topLeft());
    }
    historyWindow_->show();
    historyWindow_->raise();
    historyWindow_->activateWindow();
}

void HistoryCommands::RunCommand(const std::function<void()>& command) {
    // Given from the main window, the command needs no change of parent for its boxes.
    if (QApplication::activeWindow() != historyWindow_) return host_.RunCommand(command);
    const HistoryWindow::InFrontAfter front(*historyWindow_);
    // Locals end in reverse order: the prompts are released from the History window first, then
    // front ends. Both also end when the command throws.
    const PromptsOver over(prompts_, historyWindow_);
    host_.RunCommand(command);
}

void HistoryCommands::AddSavesClick() {
    RunCommand([this] { AddSaves(); });
}

namespace {

// While saves are added: the flag that says so, the History window's Cancel and progress, and
// the application's keys watched for Escape.
class AddingScope {
public:
    // The flag is the first member, so it is set before the filter is installed. On the way out
    // the destructor's body removes the filter and resets the window before the flag is cleared.
    AddingScope(bool& adding, QObject& filter, HistoryWindow& window)
        : adding_(adding), filter_(filter), window_(window) {
        QCoreApplication::instance()->installEventFilter(&filter_);
        window_.SetAdding(true);
    }
    ~AddingScope() {
        QCoreApplication::instance()->removeEventFilter(&filter_);
        window_.SetAdding(false);
    }
    AddingScope(const AddingScope&) = delete;
    AddingScope& operator=(const AddingScope&) = delete;

private:
    FlagScope adding_;
    QObject& filter_;
    HistoryWindow& window_;
};

}  // namespace

void HistoryCommands::AddSaves() {
    if (!actions_.addSaves->isEnabled()) return;
    OpenFileRequest request;
    request.title = tr("Add Saves of the Campaign");
    request.filters = {QStringLiteral("Europa Universalis Game (*.eug)"),
                       QStringLiteral("All Files (*.*)")};
    request.directory = DialogFolder(FolderOf(cycle_.SaveFileName()));
    request.defaultSuffix = QStringLiteral("eug");
    const QStringList chosen = prompts_.AskOpenFiles(request);
    if (chosen.isEmpty()) return;
    std::vector<std::string> paths;
    for (const QString& file : chosen) paths.push_back(CorePath(file));

    // Opens the History window before the work starts, since its progress and Cancel are shown
    // there.
    btnHistoryClick();
    RefreshCycle::Added added;
    {
        // The inner block ends the adding state before any outcome is shown; otherwise the filter
        // would swallow an Escape meant for the warning box. An exception from AddSaves ends it as
        // well.
        const AddingScope scope(adding_, *this, *historyWindow_);
        added = cycle_.AddSaves(paths);
    }
    status_.ShowPendingProgress();  // the last progress text, which the outcome replaces
    const QString count =
        added.saves == 1 ? tr("1 save added") : tr("%1 saves added").arg(added.saves);
    // Saves read before a cancel still count: three of them give "Stopped: 3 saves added".
    status_.SetProgressText(added.cancelled ? tr("Stopped: %1").arg(count) : count);
    historyWindow_->Redraw(host_.DecimalSymbol());
    const PromptsOver over(prompts_, historyWindow_);  // shown and in front now
    ShowAddedProblems(added, paths.size());
}

namespace {

// Why a save could not be read, as the error box says it.
QString FailureString(const table::HistoryFailure& failure) {
    // Prefers the text made from the failure's exception; when there is none, the stored message
    // is used instead.
    const std::optional<QString> text =
        table::WithFailureError(failure, [](const std::exception& e) { return ErrorBoxString(e); });
    return text ? *text : LocalString(save::ErrorBoxText(failure.message));
}

}  // namespace

void HistoryCommands::ShowAddedProblems(const RefreshCycle::Added& added, std::size_t chosen) {
    if (added.failures.empty() && added.duplicates.empty()) return;
    QStringList lines;
    if (!added.failures.empty()) {
        // The total is every file chosen, duplicates included: two failures among five files read
        // "2 of 5".
        lines << tr("%1 of %2 saves could not be read:").arg(added.failures.size()).arg(chosen);
        for (const table::HistoryFailure& failure : added.failures) {
            lines << QtPath(failure.path) + QStringLiteral(": ") + FailureString(failure);
        }
    }
    if (!added.duplicates.empty()) {
        // The blank line only separates the two lists, so it is left out when no failure comes
        // before it.
        if (!lines.isEmpty()) lines << QString();
        lines << tr("Already in the history:");
        for (const table::HistoryDuplicate& duplicate : added.duplicates) {
            // Both paths go in with one arg call. Chained calls would take a "%2" inside the first
            // path for a placeholder.
            lines << tr("%1: the same save as %2")
                         .arg(QtPath(duplicate.path), QtPath(duplicate.sameAs));
        }
    }
    prompts_.ShowWarning(lines.join(QLatin1Char('\n')));
}

void HistoryCommands::ExportHistoryClick() {
    RunCommand([this] { ExportHistory(); });
}

void HistoryCommands::ExportHistory() {
    // An empty history ends here, before any dialog is shown.
    if (!actions_.exportHistory->isEnabled() || cycle_.History().Saves().empty()) return;
    SaveFileRequest request = HistoryExportRequest(cycle_.SaveFileName());
    request.title = tr("Export History");
    const std::optional<SaveFileAnswer> answer = prompts_.AskSaveFile(request);
    if (!answer) return;
    // An error thrown here skips the lines below, so neither the status nor the window reports an
    // export that failed.
    const std::optional<QString> note =
        WriteHistoryExport(answer->path, cycle_.History(), FormatOf(*answer) == ExportFormat::Tsv);
    status_.Exported(WindowStatus::Export::History, answer->path);
    historyWindow_->Note(tr("History exported to %1").arg(QFileInfo(answer->path).fileName()));
    // The note comes last, after the export has been recorded in both places.
    if (note) prompts_.ShowMessage(*note);
}

}  // namespace tovix::app

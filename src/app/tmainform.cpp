// SPDX-License-Identifier: GPL-3.0-or-later
#include "tmainform.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QHBoxLayout>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "app/historycommands.h"
#include "app/statuspanel.h"
#include "app/tableexport.h"
#include "app/toolicons.h"
#include "app/widthfit.h"
#include "app/taboutform.h"
#include "save/error.h"
#include "view/columnsizing.h"
#include "view/countrygrid.h"
#include "view/countrymodel.h"
#include "table/tablechanges.h"
#include "view/textcodec.h"

namespace tovix::app {

TmainForm::TmainForm(Prompts& prompts, std::unique_ptr<save::SettingsStore> regIni, QString appDir,
                     QWidget* parent)
    : QMainWindow(parent),
      ownWindowPrompts_(prompts, switchBack_),
      heldPrompts_(ownWindowPrompts_),
      prompts_(heldPrompts_),
      state_(caseFold_),
      regIni_(std::move(regIni)),
      cycle_(state_, regIni_, *this, CorePath(appDir)) {
    BuildWindow();
    FormCreate();
}

TmainForm::~TmainForm() = default;

QAction* TmainForm::AddToolAction(const char* objectName, const QIcon& icon, const QString& text,
                                  const QString& tip, const QKeySequence& shortcut) {
    QAction* action = toolBar_->addAction(icon, text);
    action->setObjectName(QString::fromLatin1(objectName));
    action->setShortcut(shortcut);
    action->setToolTip(shortcut.isEmpty()
                           ? tip
                           : tip + QStringLiteral(" (") +
                                 shortcut.toString(QKeySequence::NativeText) + QLatin1Char(')'));
    return action;
}

void TmainForm::BuildWindow() {
    setAcceptDrops(true);
    setObjectName(QStringLiteral("mainForm"));
    setWindowTitle(ApplicationTitle());
    QIcon appIcon;
    for (const int size : {32, 48, 64, 128, 256}) {
        appIcon.addFile(QStringLiteral(":/icons/tovix-%1.png").arg(size));
    }
    setWindowIcon(appIcon);
    resize(kOuterSize);  // the client size until the window manager has framed the window

    toolBar_ = addToolBar(QStringLiteral("ToolBar"));
    toolBar_->setObjectName(QStringLiteral("ToolBar"));
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    toolBar_->setIconSize(QSize(16, 16));
    toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolBar_->toggleViewAction()->setEnabled(false);

    openAction_ =
        AddToolAction("btnOpen", ToolIcon("document-open", "open.png"), QStringLiteral("Open"),
                      QStringLiteral("Open SaveGame"), QKeySequence::Open);
    connect(openAction_, &QAction::triggered, this, &TmainForm::btnOpenClick);
    refreshAction_ =
        AddToolAction("btnRefresh", ToolIcon("view-refresh", "refresh.png"),
                      QStringLiteral("Refresh"), QStringLiteral("Refresh"), QKeySequence::Refresh);
    connect(refreshAction_, &QAction::triggered, this, &TmainForm::btnRefreshClick);
    autoRefreshAction_ =
        AddToolAction("btnAutorefresh", ToolIcon("chronometer", "autorefresh.png"),
                      QStringLiteral("Autorefresh"), QStringLiteral("Autorefresh Toggle"), {});
    autoRefreshAction_->setCheckable(true);
    autoRefreshAction_->setChecked(true);
    // Change markers after a rebuild of the same save; on at every start, never stored.
    showChangesAction_ = AddToolAction("btnShowChanges", ChangesIcon(), tr("Show changes"),
                                       tr("Show changes since the previous read"), {});
    showChangesAction_->setCheckable(true);
    showChangesAction_->setChecked(true);
    connect(showChangesAction_, &QAction::toggled, this, [this](bool shown) {
        if (grid_->isHidden()) return;
        // A sort by changes that are no longer shown ends with them.
        if (!shown && changeSort_.Active()) {
            changeSort_.End();
            presses_.Reset();
            SortShown(state_.Countries, state_.SortOrder);
        }
        FillGrid();
    });
    // The table's menu; its entries are added below, with the filter's.
    auto* tableMenu = new QMenu(tr("Table"), this);
    tableMenu->setObjectName(QStringLiteral("TableMenu"));
    QAction* tableAction = tableMenu->menuAction();
    tableAction->setObjectName(QStringLiteral("btnTable"));
    tableAction->setIcon(TableIcon());
    toolBar_->addAction(tableAction);
    if (auto* button = qobject_cast<QToolButton*>(toolBar_->widgetForAction(tableAction))) {
        button->setPopupMode(QToolButton::InstantPopup);
    }
    // The chart of the save's history; there is none until a table is shown.
    historyAction_ = AddToolAction("btnHistory", HistoryIcon(), tr("History"),
                                   tr("History of the save"), QKeySequence(Qt::CTRL | Qt::Key_H));
    historyAction_->setEnabled(false);
    toolBar_->addSeparator()->setObjectName(QStringLiteral("separator"));
    aboutAction_ =
        AddToolAction("btnAbout", ToolIcon("help-about", "about.png"), QStringLiteral("About"),
                      QStringLiteral("About"), QKeySequence::HelpContents);
    connect(aboutAction_, &QAction::triggered, this, &TmainForm::btnAboutClick);
    // Closing the window from the keyboard, where the platform has no shortcut of its own.
    auto* quit = new QAction(QStringLiteral("Quit"), this);
    quit->setObjectName(QStringLiteral("actionQuit"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, this, &QWidget::close);
    addAction(quit);

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("Central"));
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The filter field above the grid, hidden until Ctrl+F.
    filterBar_ = new QWidget(central);
    filterBar_->setObjectName(QStringLiteral("FilterBar"));
    auto* filterRow = new QHBoxLayout(filterBar_);
    filterRow->setContentsMargins(4, 2, 4, 2);
    auto* filterLabel = new QLabel(tr("&Filter:"), filterBar_);
    filterEdit_ = new QLineEdit(filterBar_);
    filterEdit_->setObjectName(QStringLiteral("FilterEdit"));
    filterEdit_->setPlaceholderText(tr("Tag or name"));
    filterEdit_->setClearButtonEnabled(true);
    filterLabel->setBuddy(filterEdit_);
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(filterEdit_, 1);
    filterBar_->hide();
    connect(filterEdit_, &QLineEdit::textChanged, this, &TmainForm::FilterChanged);
    // Escape closes the filter wherever the focus is in the window, while the field is open.
    auto* hideFilter = new QAction(tr("Close filter"), filterBar_);
    hideFilter->setObjectName(QStringLiteral("actionCloseFilter"));
    hideFilter->setShortcut(QKeySequence(Qt::Key_Escape));
    hideFilter->setShortcutContext(Qt::WindowShortcut);
    connect(hideFilter, &QAction::triggered, this, &TmainForm::HideFilter);
    filterBar_->addAction(hideFilter);
    auto* find = new QAction(tr("Filter"), this);
    find->setObjectName(QStringLiteral("actionFilter"));
    find->setShortcut(QKeySequence::Find);
    connect(find, &QAction::triggered, this, &TmainForm::ShowFilter);
    addAction(find);

    // Export table: from the table's menu and by Ctrl+E; there is nothing to export until a
    // table is shown.
    exportAction_ = new QAction(tr("Export table\u2026"), this);
    exportAction_->setObjectName(QStringLiteral("actionExport"));
    exportAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    exportAction_->setEnabled(false);
    // The filter field would take Ctrl+E as "end of line" where the keyboard scheme has that
    // binding (X11): the window's command comes first.
    filterEdit_->installEventFilter(this);
    addAction(exportAction_);
    tableMenu->addAction(exportAction_);
    find->setText(tr("Filter\u2026"));
    tableMenu->addAction(find);
    // The history's commands, once there is a table whose history they extend or write.
    tableMenu->addSeparator();
    addSavesAction_ = tableMenu->addAction(tr("Add saves\u2026"));
    addSavesAction_->setObjectName(QStringLiteral("actionAddSaves"));
    addSavesAction_->setEnabled(false);
    exportHistoryAction_ = tableMenu->addAction(tr("Export history\u2026"));
    exportHistoryAction_->setObjectName(QStringLiteral("actionExportHistory"));
    exportHistoryAction_->setEnabled(false);
    tableMenu->menuAction()->setToolTip(
        tr("Table: export (%1), filter (%2)")
            .arg(exportAction_->shortcut().toString(QKeySequence::NativeText),
                 find->shortcut().toString(QKeySequence::NativeText)));

    grid_ = new view::CountryGrid(QIcon(QStringLiteral(":/icons/mark.png")), central);
    grid_->setObjectName(QStringLiteral("Grid"));
    connect(grid_, &view::CountryGrid::CellPressed, this, &TmainForm::GridMouseDown);
    connect(grid_, &view::CountryGrid::CellMenuAboutToShow, this, &TmainForm::AddChangeSortEntries);
    grid_->hide();
    // Until the first table: how to start, in one line.
    emptyHint_ = new QLabel(tr("Open a save with %1, or drop one here")
                                .arg(openAction_->shortcut().toString(QKeySequence::NativeText)),
                            central);
    emptyHint_->setObjectName(QStringLiteral("EmptyHint"));
    emptyHint_->setAlignment(Qt::AlignCenter);
    emptyHint_->setEnabled(false);  // drawn in the disabled text colour: a hint, not a control
    column->addWidget(filterBar_);
    column->addWidget(emptyHint_, 1);
    column->addWidget(grid_, 1);
    // The keyboard reaches the tool bar's buttons and the grid with Tab; Tab leaves the grid
    // instead of moving between its cells.
    for (QAction* action : toolBar_->actions()) {
        if (QWidget* button = toolBar_->widgetForAction(action))
            button->setFocusPolicy(Qt::TabFocus);
    }
    grid_->setTabKeyNavigation(false);
    setCentralWidget(central);

    widthFit_ = new WidthFit(*this);

    status_ = std::make_unique<WindowStatus>(*statusBar());

    aboutForm_ = new TaboutForm(this);
    CommandHost& host = *this;
    export_ = std::make_unique<TableExportCommand>(host, prompts_, cycle_, state_, *grid_, *status_,
                                                   *exportAction_);
    history_ = std::make_unique<HistoryCommands>(
        host, *this, prompts_, cycle_, *status_, state_.MarkedTags,
        HistoryCommands::Actions{historyAction_, addSavesAction_, exportHistoryAction_});
}

void TmainForm::FormCreate() {
    // The player switching back from another program refreshes the table; the handler runs from
    // the event queue once the activation has been handled.
    connect(&switchBack_, &SwitchBack::SwitchedBack, this, &TmainForm::FormActivate);
    // The save changing on disk refreshes too, while auto-refresh is on.
    connect(&saveWatch_, &SaveWatch::Changed, this, &TmainForm::SaveChanged);
    connect(&switchBack_, &SwitchBack::OwnWindowsClosed, this, [this] {
        if (watchRefreshPending_) SaveChanged();
    });
    connect(autoRefreshAction_, &QAction::toggled, this, &TmainForm::FollowSave);
    decimalSymbol_ = decimalSymbolSource_();
    ShowErrors([this] { cycle_.LoadNamesBesideProgram(); });
}

void TmainForm::FormClose() {
    closed_ = true;
    disconnect(&switchBack_, &SwitchBack::SwitchedBack, this, nullptr);
    saveWatch_.Stop();
}

void TmainForm::SetDecimalSymbolSource(std::function<char()> source) {
    decimalSymbolSource_ = std::move(source);
    decimalSymbol_ = decimalSymbolSource_();
}

view::CountryModel* TmainForm::Model() const {
    return grid_->TableModel();
}

HistoryWindow* TmainForm::HistoryForm() const {
    return history_->Window();
}

bool TmainForm::event(QEvent* event) {
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
        event->type() == QEvent::Show) {
        FitFirstOuterSize();
    }
    return handled;
}

bool TmainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == filterEdit_ && event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(key->keyCombination());
        if (pressed == exportAction_->shortcut() || pressed == historyAction_->shortcut()) {
            event->ignore();  // not the field's: the shortcut runs
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TmainForm::FitFirstOuterSize() {
    if (outerSizeFitted_ || !isVisible()) return;
    const QSize frame = frameGeometry().size() - geometry().size();
    if (frame == QSize(0, 0)) return;  // not framed (yet)
    outerSizeFitted_ = true;
    resize(kOuterSize - frame);
    if (const QScreen* shown = screen()) {
        QRect outer(frameGeometry().topLeft(), kOuterSize);
        outer.moveCenter(shown->availableGeometry().center());
        move(outer.topLeft());
    }
}

void TmainForm::closeEvent(QCloseEvent* event) {
    if (cycle_.Rebuilding()) {
        // The scan stops at its next progress point; the window closes once it has unwound.
        cycle_.RequestCancel();
        closePending_ = true;
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TmainForm::changeEvent(QEvent* event) {
    // Texts take a changed decimal symbol at the next fill.
    if (event->type() == QEvent::LocaleChange) decimalSymbol_ = decimalSymbolSource_();
    QMainWindow::changeEvent(event);
}

template <typename Work>
void TmainForm::ShowErrors(Work&& work) {
    // No exception may cross the event loop: every error ends the work here and is shown.
    try {
        work();
    } catch (const std::exception& e) {
        ShowPendingStatus();
        prompts_.ShowError(ErrorBoxString(e));
    }
}

void TmainForm::RunCommand(const std::function<void()>& command) {
    if (commandRunning_ || closed_) return;
    commandRunning_ = true;
    ShowErrors(command);
    ShowPendingStatus();
    ShowSettingsErrors();
    commandRunning_ = false;
    FollowSave();
    if (closePending_) {
        closePending_ = false;
        close();
    }
}

void TmainForm::btnOpenClick() {
    RunCommand([this] {
        OpenFileRequest request;
        request.title = QStringLiteral("Open Game");
        request.filters = {QStringLiteral("Europa Universalis Game (*.eug)"),
                           QStringLiteral("All Files (*.*)")};
        request.directory = DialogFolder(cycle_.OpenDirectory());
        // Before any save loaded: the user's documents, not the folder the program started in.
        if (request.directory.isEmpty()) request.directory = FirstOpenFolder();
        request.defaultSuffix = QStringLiteral("eug");
        ShowSettingsErrors();  // a stored path that cannot be read, before the dialog
        const std::optional<QString> chosen = prompts_.AskOpenFile(request);
        if (!chosen) return;
        // Watched and stored with the system's own separators ("\" on Windows).
        OpenSave(CorePath(*chosen));
    });
}

void TmainForm::OpenSave(const std::string& path) {
    ShowRead(path, [&] { return cycle_.Open(path); });
}

template <typename Read>
void TmainForm::ShowRead(const std::string& path, Read&& read) {
    try {
        Show(read(), path);
    } catch (...) {
        ShowReadFailed(path);
        throw;  // to the error box
    }
}

void TmainForm::RefreshWith(bool activated) {
    // The save read is the one watched before the read; a refresh does not change it.
    const std::string path = cycle_.SaveFileName();
    ShowRead(path, [this, activated] {
        return activated ? cycle_.Activated(autoRefreshAction_->isChecked()) : cycle_.Refresh();
    });
}

void TmainForm::ShowReadFailed(const std::string& path) {
    status_->ReadFailed(path);
}

void TmainForm::ShowSettingsErrors() {
    if (heldPrompts_.Holds()) return;  // they wait for the next command
    for (const std::string& message : regIni_.TakeNewErrors()) {
        prompts_.ShowError(LocalString(save::ErrorBoxText(message)));
    }
}

void TmainForm::OpenAtStart(std::string path) {
    pendingOpen_ = std::move(path);
}

void TmainForm::OpenPending() {
    if (!pendingOpen_ || commandRunning_ || closed_) return;
    const std::string path = std::move(*pendingOpen_);
    pendingOpen_.reset();
    RunCommand([&] { OpenSave(path); });
}

void TmainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    if (pendingOpen_) QTimer::singleShot(activationWaitMs_, this, &TmainForm::OpenPending);
}

void TmainForm::dragEnterEvent(QDragEnterEvent* event) {
    // The file is taken as the drag comes in: under X, another program's data could be read
    // then, and read as empty once it was let go.
    draggedFile_ = DroppedFile(*event->mimeData());
    if (draggedFile_) event->acceptProposedAction();
}

void TmainForm::dragLeaveEvent(QDragLeaveEvent* event) {
    draggedFile_.reset();
    QMainWindow::dragLeaveEvent(event);
}

void TmainForm::dropEvent(QDropEvent* event) {
    std::optional<std::string> file = DroppedFile(*event->mimeData());
    if (!file) file = std::move(draggedFile_);
    draggedFile_.reset();
    if (!file) return;
    event->acceptProposedAction();
    // Opened from the event queue: the drop's own handling ends first.
    QTimer::singleShot(0, this, [this, path = *file] { RunCommand([&] { OpenSave(path); }); });
}

void TmainForm::btnRefreshClick() {
    RunCommand([this] { RefreshWith(false); });
}

void TmainForm::FormActivate() {
    // The boxes held while the player was away: the read that follows tells anew, and shows its
    // own box if it fails again; without that read they are shown as they are.
    if (!commandRunning_ && !closed_ && autoRefreshAction_->isChecked() &&
        !cycle_.SaveFileName().empty()) {
        heldPrompts_.DropHeld();
    }
    RunCommand([this] { RefreshWith(true); });
    if (!commandRunning_) heldPrompts_.ShowHeld();
    OpenPending();
}

void TmainForm::SaveChanged() {
    if (closed_ || !saveWatch_.Watching()) {
        watchRefreshPending_ = false;
        return;
    }
    if (commandRunning_ || switchBack_.OwnWindowUp()) {
        watchRefreshPending_ = true;  // FollowSave or OwnWindowsClosed come back here
        return;
    }
    watchRefreshPending_ = false;
    heldPrompts_.DropHeld();  // this read tells anew
    heldPrompts_.HoldWhile([this] { return !switchBack_.Active(); });
    RunCommand([this] { RefreshWith(false); });
    heldPrompts_.HoldWhile(nullptr);
}

void TmainForm::FollowSave() {
    const std::string& path = cycle_.SaveFileName();
    if (closed_ || path.empty() || !autoRefreshAction_->isChecked()) {
        saveWatch_.Stop();
        watchRefreshPending_ = false;
        return;
    }
    if (saveWatch_.Path() != path) saveWatch_.Watch(path);
    saveWatch_.Known(cycle_.LoadedState());
    if (watchRefreshPending_) QTimer::singleShot(0, this, &TmainForm::SaveChanged);
}

void TmainForm::btnAboutClick() {
    const SwitchBack::OwnWindow up(switchBack_);
    aboutForm_->exec();
}

void TmainForm::Show(RefreshCycle::Outcome outcome, const std::string& path) {
    using Outcome = RefreshCycle::Outcome;
    ShowPendingStatus();
    switch (outcome) {
        case Outcome::Idle:
        case Outcome::Cancelled:
            break;
        case Outcome::InvalidFile:
            prompts_.ShowMessage(LocalString(save::kInvalidFileMessage));
            ShowReadFailed(path);
            break;
        case Outcome::Unchanged:
            status_->Unchanged();
            break;
        case Outcome::Rebuilt: {
            presses_.Reset();
            // A sort by change lasts while there are changes to sort by.
            if (!state_.Changes.Known()) changeSort_.End();
            if (changeSort_.Active()) SortShown(state_.Countries, state_.SortOrder);
            FillGrid();
            SizeColumns();
            status_->Read(cycle_.SaveFileName(), cycle_.SkippedCountries(), cycle_.LoadedTextEnd());
            break;
        }
    }
}

void TmainForm::GridMouseDown(int column, int row, bool secondOfDoubleClick) {
    if (closed_) return;
    // A header press sorts as always: it ends a sort by change.
    if (row == 0) changeSort_.End();
    // The grid's rows are those the filter shows; the presses act on the country list.
    if (row >= 1) {
        const long long source = grid_->TableModel()->SourceRow(row - 1);
        if (source >= 0) row = static_cast<int>(source + 1);
    }
    ShowErrors([&] {
        if (presses_.Press(column, row, secondOfDoubleClick, state_.Countries, state_.SortOrder,
                           state_.MarkedTags,
                           [this](save::CountryList& countries, const order::SortOrder& order) {
                               SortShown(countries, order);
                           })) {
            FillGrid();
        }
    });
}

void TmainForm::SortShown(save::CountryList& countries, const order::SortOrder& order) const {
    changeSort_.Sort(countries, order, state_.Changes);
}

void TmainForm::AddChangeSortEntries(QMenu* menu, int column) {
    // Only a figure of a table whose changes are shown offers the sort by its change.
    if (closed_ || cycle_.Rebuilding() || !state_.Changes.Known() ||
        !showChangesAction_->isChecked() || !table::IsFigureColumn(column)) {
        return;
    }
    const QString header = grid_->TableModel()->headerData(column, Qt::Horizontal).toString();
    menu->addSeparator();
    QAction* rises = menu->addAction(tr("Sort by change in %1: largest rise first").arg(header));
    rises->setObjectName(QStringLiteral("actionSortRisesFirst"));
    QAction* falls = menu->addAction(tr("Sort by change in %1: largest fall first").arg(header));
    falls->setObjectName(QStringLiteral("actionSortFallsFirst"));
    for (QAction* action : {rises, falls}) {
        action->setCheckable(true);
        action->setChecked(changeSort_.Column() == column &&
                           changeSort_.RisesFirst() == (action == rises));
        // Queued: the sort refills the grid, which is better done once the menu has closed.
        connect(
            action, &QAction::triggered, this,
            [this, column, risesFirst = action == rises] { SortByChange(column, risesFirst); },
            Qt::QueuedConnection);
    }
}

void TmainForm::SortByChange(int column, bool risesFirst) {
    if (closed_ || cycle_.Rebuilding()) return;
    changeSort_.Choose(column, risesFirst);
    status_->Happened(FileStatus::Event::Sort);
    presses_.Reset();
    SortShown(state_.Countries, state_.SortOrder);
    FillGrid();
}

void TmainForm::ShowFilter() {
    filterBar_->show();
    filterEdit_->setFocus(Qt::ShortcutFocusReason);
    filterEdit_->selectAll();
}

void TmainForm::HideFilter() {
    filterEdit_->clear();
    filterBar_->hide();
    if (grid_->isVisible()) grid_->setFocus(Qt::OtherFocusReason);
}

void TmainForm::FilterChanged(const QString& text) {
    // Tags and names are in the save's code page: a text with a character outside it can be
    // in none of them.
    const std::string bytes = view::EncodeSystemText(text);
    if (view::DecodeSystemText(bytes) == text) {
        filter_.SetText(bytes);
    } else {
        filter_.SetUnmatchable();
    }
    status_->Happened(FileStatus::Event::Filter);
    if (!grid_->isHidden()) FillGrid();
}

QString TmainForm::FilterStatusText() const {
    return status_->Status().filter;
}

QString TmainForm::SortStatusText() const {
    return status_->Status().sort;
}

QString TmainForm::StatusText() const {
    return status_->ProgressText();
}

QString TmainForm::FileStatusText() const {
    return status_->FileText();
}

QString TmainForm::ShownFileStatusText() const {
    return status_->ShownFileText();
}

void TmainForm::SetStatus(std::string_view text) {
    status_->SetProgress(text);
}

void TmainForm::ShowPendingStatus() {
    if (status_->ShowPendingProgress()) history_->ProgressShown(status_->ProgressText());
}

void TmainForm::ProcessEvents() {
    // Often enough for the status texts to show and the window to stay responsive, not so often
    // that a large save spends its time in the event loop.
    if (sinceEvents_.isValid() && sinceEvents_.elapsed() < eventIntervalMs_) return;
    ShowPendingStatus();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    sinceEvents_.start();
}

void TmainForm::FillGrid() {
    const bool firstFill = grid_->isHidden();
    // The chevron shows the column that leads the order: a sort by change descends when the
    // largest rise comes first.
    const int sortKey = changeSort_.LeadingKey(state_.SortOrder);
    view::TableExtras extras;
    extras.filter = filter_.Active() ? &filter_ : nullptr;
    extras.changes = showChangesAction_->isChecked() ? &state_.Changes : nullptr;
    extras.sortedByChange = changeSort_.Active();
    grid_->ShowTable(state_.Countries, decimalSymbol_, sortKey, extras);
    if (firstFill) {
        emptyHint_->hide();
        // The keyboard works the table at once, unless the player is typing a filter.
        if (focusWidget() != filterEdit_) grid_->setFocus(Qt::OtherFocusReason);
    }
    for (QAction* action : {exportAction_, historyAction_, addSavesAction_, exportHistoryAction_}) {
        action->setEnabled(true);
    }
    history_->Redraw(decimalSymbol_);
    status_->Filled(
        filter_.Active(), grid_->TableModel()->rowCount(),
        static_cast<int>(state_.Countries.Count()),
        changeSort_.Active()
            ? grid_->TableModel()->headerData(changeSort_.Column(), Qt::Horizontal).toString()
            : QString());
}

void TmainForm::SizeColumns() {
    if (layout()) layout()->activate();
    int gridWidth = view::FitColumns(*grid_);
    if (!widthFit_->Normal()) {
        // Maximised: the grid's width at the window's normal size, which takes the fit.
        view::ColumnWidths widths{};
        for (int c = 0; c < save::kColumnCount; ++c) {
            widths[static_cast<std::size_t>(c)] =
                grid_->columnWidth(c) - view::CountryGrid::kGridLine;
        }
        const int around = width() - grid_->viewport()->width();
        const QRect normal = normalGeometry();
        gridWidth = view::GridWidth(
            widths, (normal.isValid() ? normal.width() : kOuterSize.width()) - around);
    }
    // The window's outer width, frame included, is the grid's width plus 40; its left edge
    // stays where it is.
    widthFit_->Apply(gridWidth + 40);
}

}  // namespace tovix::app

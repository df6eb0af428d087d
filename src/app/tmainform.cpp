#include "tmainform.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QStatusBar>
#include <QTime>
#include <QToolBar>

#include "app/taboutform.h"
#include "save/error.h"
#include "save/scanner.h"
#include "view/columnsizing.h"
#include "view/countrygrid.h"
#include "view/countrymodel.h"
#include "view/textcodec.h"

namespace tovix::app {

namespace {

QIcon Icon(const char* themeName, const char* resource) {
    return QIcon::fromTheme(QString::fromLatin1(themeName),
                            QIcon(QStringLiteral(":/icons/") + QString::fromLatin1(resource)));
}

QString Local(std::string_view text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

TmainForm::TmainForm(Prompts& prompts, std::unique_ptr<save::SettingsStore> regIni, QString appDir,
                     QWidget* parent)
    : QMainWindow(parent),
      prompts_(prompts),
      state_(caseFold_),
      regIni_(std::move(regIni)),
      cycle_(state_, *regIni_, *this,
             QFile::encodeName(QDir::toNativeSeparators(appDir)).toStdString()) {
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

    openAction_ = AddToolAction("btnOpen", Icon("document-open", "open.png"),
                                QStringLiteral("Open"), QStringLiteral("Open SaveGame"),
                                QKeySequence::Open);
    connect(openAction_, &QAction::triggered, this, &TmainForm::btnOpenClick);
    refreshAction_ = AddToolAction("btnRefresh", Icon("view-refresh", "refresh.png"),
                                   QStringLiteral("Refresh"), QStringLiteral("Refresh"),
                                   QKeySequence::Refresh);
    connect(refreshAction_, &QAction::triggered, this, &TmainForm::btnRefreshClick);
    autoRefreshAction_ = AddToolAction("btnAutorefresh", Icon("chronometer", "autorefresh.png"),
                                       QStringLiteral("Autorefresh"),
                                       QStringLiteral("Autorefresh Toggle"), {});
    autoRefreshAction_->setCheckable(true);
    autoRefreshAction_->setChecked(true);
    toolBar_->addSeparator()->setObjectName(QStringLiteral("separator"));
    aboutAction_ = AddToolAction("btnAbout", Icon("help-about", "about.png"),
                                 QStringLiteral("About"), QStringLiteral("About"),
                                 QKeySequence::HelpContents);
    connect(aboutAction_, &QAction::triggered, this, &TmainForm::btnAboutClick);
    // Closing the window from the keyboard, where the platform has no shortcut of its own.
    auto* quit = new QAction(QStringLiteral("Quit"), this);
    quit->setObjectName(QStringLiteral("actionQuit"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, this, &QWidget::close);
    addAction(quit);

    grid_ = new view::CountryGrid(QIcon(QStringLiteral(":/icons/mark.png")), this);
    grid_->setObjectName(QStringLiteral("Grid"));
    connect(grid_, &view::CountryGrid::cellPressed, this, &TmainForm::GridMouseDown);
    grid_->hide();
    setCentralWidget(grid_);

    statusPanel_ = new QLabel(this);
    statusPanel_->setObjectName(QStringLiteral("StatusPanel0"));
    statusPanel_->setFixedWidth(200);
    fileStatusPanel_ = new QLabel(this);
    fileStatusPanel_->setObjectName(QStringLiteral("StatusPanel1"));
    // Takes the room there is and never widens the window; a long text is cut at the right.
    fileStatusPanel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    statusBar()->setSizeGripEnabled(true);
    statusBar()->addWidget(statusPanel_);
    statusBar()->addWidget(fileStatusPanel_, 1);

    aboutForm_ = new TaboutForm(this);
}

void TmainForm::FormCreate() {
    // The program as a whole becoming active refreshes the table; the handler runs from the
    // event queue once the activation has been handled.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive) {
                    QMetaObject::invokeMethod(this, &TmainForm::FormActivate, Qt::QueuedConnection);
                }
            });
    decimalSymbol_ = decimalSymbolSource_();
    ShowErrors([this] { cycle_.LoadNamesBesideProgram(); });
}

void TmainForm::FormClose() {
    closed_ = true;
    disconnect(qApp, &QGuiApplication::applicationStateChanged, this, nullptr);
}

void TmainForm::setDecimalSymbolSource(std::function<char()> source) {
    decimalSymbolSource_ = std::move(source);
    decimalSymbol_ = decimalSymbolSource_();
}

view::CountryModel* TmainForm::model() const {
    return grid_->countryModel();
}

bool TmainForm::event(QEvent* event) {
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
        event->type() == QEvent::Show) {
        FitFirstOuterSize();
    }
    return handled;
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
        prompts_.ShowError(Local(ErrorBoxText(e)));
    }
}

template <typename Command>
void TmainForm::RunCommand(Command&& command) {
    if (commandRunning_ || closed_) return;
    commandRunning_ = true;
    ShowErrors(command);
    commandRunning_ = false;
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
        request.directory = QFile::decodeName(QByteArray::fromStdString(cycle_.OpenDirectory()));
        request.defaultSuffix = QStringLiteral("eug");
        const std::optional<QString> chosen = prompts_.AskOpenFile(request);
        if (!chosen) return;
        // Watched and stored with the system's own separators ("\" on Windows).
        Show(cycle_.Open(QFile::encodeName(QDir::toNativeSeparators(*chosen)).toStdString()));
    });
}

void TmainForm::btnRefreshClick() {
    RunCommand([this] { Show(cycle_.Refresh()); });
}

void TmainForm::FormActivate() {
    RunCommand([this] { Show(cycle_.Activated(autoRefreshAction_->isChecked())); });
}

void TmainForm::btnAboutClick() {
    aboutForm_->exec();
}

void TmainForm::Show(RefreshCycle::Outcome outcome) {
    using Outcome = RefreshCycle::Outcome;
    const QString fileName =
        QFileInfo(QFile::decodeName(QByteArray::fromStdString(cycle_.SaveFileName()))).fileName();
    const QString now = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    switch (outcome) {
        case Outcome::Idle:
        case Outcome::Cancelled:
            break;
        case Outcome::InvalidFile:
            prompts_.ShowMessage(Local(kInvalidFileMessage));
            break;
        case Outcome::Unchanged:
            if (!fileStatus_.isEmpty()) {
                SetFileStatus(fileStatus_ + tr(", unchanged at %1").arg(now));
            }
            break;
        case Outcome::Rebuilt: {
            presses_.Reset();
            FillGrid();
            SizeColumns();
            // A save not in the expected order lost countries on the way: that comes first.
            fileStatus_ = tr("%1, read %2").arg(fileName, now);
            if (const std::size_t skipped = cycle_.SkippedCountries(); skipped > 0) {
                fileStatus_ = Local(save::SkippedCountriesWarning(skipped)) +
                              QStringLiteral("; ") + fileStatus_;
            }
            SetFileStatus(fileStatus_);
            break;
        }
    }
}

void TmainForm::GridMouseDown(int column, int row, bool secondOfDoubleClick) {
    if (closed_) return;
    ShowErrors([&] {
        if (presses_.Press(column, row, secondOfDoubleClick, state_.Countries, state_.SortOrder,
                           state_.MarkedTags)) {
            FillGrid();
        }
    });
}

QString TmainForm::statusText() const {
    return statusPanel_->text();
}

void TmainForm::SetFileStatus(const QString& text) {
    fileStatusPanel_->setText(text);
    fileStatusPanel_->setToolTip(text);  // the whole text, where the panel cuts it
}

QString TmainForm::fileStatusText() const {
    return fileStatusPanel_->text();
}

void TmainForm::SetStatus(std::string_view text) {
    statusPanel_->setText(view::DecodeSystemText(text));
}

void TmainForm::ProcessEvents() {
    // Often enough for the status texts to show and the window to stay responsive, not so often
    // that a large save spends its time in the event loop.
    if (sinceEvents_.isValid() && sinceEvents_.elapsed() < eventIntervalMs_) return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    sinceEvents_.start();
}

void TmainForm::FillGrid() {
    grid_->ShowTable(state_.Countries, decimalSymbol_, state_.SortOrder.keys()[1]);
}

void TmainForm::SizeColumns() {
    if (layout()) layout()->activate();
    const int gridWidth = view::FitColumns(*grid_);
    // The window's outer width, frame included, is the grid's width plus 40; its left edge
    // stays where it is.
    const int frame = frameGeometry().width() - geometry().width();
    resize(gridWidth + 40 - frame, height());
}

}  // namespace tovix::app

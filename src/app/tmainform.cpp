#include "tmainform.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <cstdlib>

#include "app/taboutform.h"
#include "order/presses.h"
#include "save/error.h"
#include "view/celldelegate.h"
#include "view/columnsizing.h"
#include "view/countrygrid.h"
#include "view/countrymodel.h"
#include "view/textcodec.h"

// The icons are linked into a static library; their registration must be called for by name.
static void InitResources() {
#ifdef TOVIX_HAVE_ICONS
    Q_INIT_RESOURCE(icons);
#endif
}

namespace tovix::app {

namespace {

// Rows are 18 pixels high and columns as wide as their texts need; the view's sections also
// hold the 1-pixel grid line.
constexpr int kRowHeight = 18;
constexpr int kGridLine = 1;

QIcon Icon(const char* themeName, const char* resource) {
    return QIcon::fromTheme(QString::fromLatin1(themeName),
                            QIcon(QStringLiteral(":/icons/") + QString::fromLatin1(resource)));
}

}  // namespace

TmainForm::TmainForm(Prompts& prompts, std::unique_ptr<save::SettingsStore> regIni, QString appDir,
                     QWidget* parent)
    : QMainWindow(parent),
      prompts_(prompts),
      state_(caseFold_),
      RegIni(std::move(regIni)),
      cycle_(state_, *RegIni, prompts_, *this),
      AppDir(std::move(appDir)) {
    BuildWindow();
    FormCreate();
}

TmainForm::~TmainForm() = default;

void TmainForm::BuildWindow() {
    InitResources();
    setObjectName(QStringLiteral("mainForm"));
    setWindowTitle(ApplicationTitle());
    QIcon appIcon;
    for (const int size : {32, 48, 64, 128, 256}) {
        appIcon.addFile(QStringLiteral(":/icons/tovix-%1.png").arg(size));
    }
    setWindowIcon(appIcon);
    resize(597, 393);

    ToolBar = addToolBar(QStringLiteral("ToolBar"));
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
    ToolBar->setIconSize(QSize(16, 16));
    ToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolBar->toggleViewAction()->setEnabled(false);

    btnOpen = ToolBar->addAction(Icon("document-open", "open.png"), QStringLiteral("Open"));
    btnOpen->setObjectName(QStringLiteral("btnOpen"));
    btnOpen->setToolTip(QStringLiteral("Open SaveGame"));
    btnOpen->setShortcut(QKeySequence::Open);
    connect(btnOpen, &QAction::triggered, this, &TmainForm::btnOpenClick);

    btnRefresh = ToolBar->addAction(Icon("view-refresh", "refresh.png"), QStringLiteral("Refresh"));
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    btnRefresh->setToolTip(QStringLiteral("Refresh"));
    btnRefresh->setShortcut(QKeySequence::Refresh);
    connect(btnRefresh, &QAction::triggered, this, &TmainForm::btnRefreshClick);

    btnAutorefresh =
        ToolBar->addAction(Icon("chronometer", "autorefresh.png"), QStringLiteral("Autorefresh"));
    btnAutorefresh->setObjectName(QStringLiteral("btnAutorefresh"));
    btnAutorefresh->setToolTip(QStringLiteral("Autorefresh Toggle"));
    btnAutorefresh->setCheckable(true);
    btnAutorefresh->setChecked(true);

    ToolButton1 = ToolBar->addSeparator();
    ToolButton1->setObjectName(QStringLiteral("ToolButton1"));

    btnAbout = ToolBar->addAction(Icon("help-about", "about.png"), QStringLiteral("About"));
    btnAbout->setObjectName(QStringLiteral("btnAbout"));
    btnAbout->setToolTip(QStringLiteral("About"));
    connect(btnAbout, &QAction::triggered, this, &TmainForm::btnAboutClick);

    model_ = new view::CountryModel(this);
    Grid = new view::CountryGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setModel(model_);
    Grid->setFont(view::CountryModel::GridFont());
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    Grid->setWordWrap(false);
    Grid->setShowGrid(true);
    Grid->verticalHeader()->hide();
    Grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Grid->verticalHeader()->setMinimumSectionSize(kRowHeight + kGridLine);
    Grid->verticalHeader()->setDefaultSectionSize(kRowHeight + kGridLine);
    QHeaderView* header = Grid->horizontalHeader();
    header->setFont(view::CountryModel::GridFont());
    header->setHighlightSections(false);
    header->setSectionsClickable(false);
    header->setSectionsMovable(false);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(1);
    header->setFixedHeight(kRowHeight + kGridLine + 2);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // The mark and tag columns are fixed: their width follows the texts, not the mouse.
    header->setSectionResizeMode(view::CountryModel::Mark, QHeaderView::Fixed);
    header->setSectionResizeMode(view::CountryModel::Tag, QHeaderView::Fixed);
    header->setSortIndicatorShown(true);
    Grid->setItemDelegate(new view::CellDelegate(QIcon(QStringLiteral(":/icons/mark.png")), Grid));
    Grid->frozenView()->horizontalHeader()->setSortIndicatorShown(true);
    connect(Grid, &view::CountryGrid::cellPressed, this, &TmainForm::GridMouseDown);
    Grid->hide();
    setCentralWidget(Grid);

    statusPanel_ = new QLabel(this);
    statusPanel_->setObjectName(QStringLiteral("StatusPanel0"));
    statusPanel_->setFixedWidth(200);
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    statusBar()->setSizeGripEnabled(true);
    statusBar()->addWidget(statusPanel_);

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
    decimalSymbol_ = SystemDecimalSymbol();
    try {
        save::LoadCountryNames(
            save::NameTablePath(QFile::encodeName(QDir::toNativeSeparators(AppDir)).toStdString()),
            state_.CountryNames);
    } catch (const std::exception& e) {
        prompts_.ShowError(QString::fromLocal8Bit(ErrorBoxText(e.what())));
    }
}

void TmainForm::FormClose() {
    closed_ = true;
    disconnect(qApp, &QGuiApplication::applicationStateChanged, this, nullptr);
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
    if (event->type() == QEvent::LocaleChange) decimalSymbol_ = SystemDecimalSymbol();
    QMainWindow::changeEvent(event);
}

void TmainForm::FinishPendingClose() {
    if (closePending_ && !cycle_.Busy()) {
        closePending_ = false;
        close();
    }
}

void TmainForm::btnOpenClick() {
    if (closed_) return;
    cycle_.btnOpenClick();
    FinishPendingClose();
}

void TmainForm::btnRefreshClick() {
    if (closed_) return;
    cycle_.btnRefreshClick();
    FinishPendingClose();
}

void TmainForm::FormActivate() {
    if (closed_) return;
    cycle_.FormActivate();
    FinishPendingClose();
}

void TmainForm::btnAboutClick() {
    aboutForm_->exec();
}

void TmainForm::GridMouseDown(int column, int row) {
    if (closed_) return;
    ClickCol = column;
    ClickRow = row;
    try {
        if (order::PressCell(ClickCol, ClickRow, state_.Countries, state_.SortOrder,
                             state_.MarkedTags)) {
            FillGrid();
        }
    } catch (const std::exception& e) {
        prompts_.ShowError(QString::fromLocal8Bit(ErrorBoxText(e.what())));
    }
}

QString TmainForm::statusText() const {
    return statusPanel_->text();
}

bool TmainForm::AutoRefreshOn() const {
    return btnAutorefresh->isChecked();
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
    const bool firstFill = Grid->isHidden();
    const bool wasEmpty = model_->rowCount() == 0;
    Grid->show();
    model_->Fill(state_.Countries, decimalSymbol_);
    // The header shows the first level of the order after the mark.
    const std::int32_t key = state_.SortOrder.keys()[1];
    const int column = std::abs(key) - 1;
    const Qt::SortOrder direction = key > 0 ? Qt::AscendingOrder : Qt::DescendingOrder;
    Grid->horizontalHeader()->setSortIndicator(column, direction);
    Grid->frozenView()->horizontalHeader()->setSortIndicator(column, direction);
    // When the table gains its first country row, the current cell moves to the first name.
    if ((firstFill || wasEmpty) && model_->rowCount() > 0) {
        Grid->setCurrentIndex(model_->index(0, view::CountryModel::Country));
        Grid->scrollToTop();
    }
}

void TmainForm::SizeColumns() {
    // Header texts get room for the sort indicator, which the header draws beside them.
    const QStyle* style = Grid->horizontalHeader()->style();
    const int indicator = style->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, Grid) +
                          style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, Grid);
    const view::ColumnWidths widths =
        view::MeasureColumns(*model_, view::CountryModel::GridFont(), indicator);
    for (int c = 0; c < view::kColumnCount; ++c) {
        Grid->setColumnWidth(c, widths[static_cast<std::size_t>(c)] + kGridLine);
    }
    if (layout()) layout()->activate();
    const int fixedWidth = widths[0] + widths[1] + 2 * kGridLine;
    const int firstScrollable = std::max(2, Grid->columnAt(fixedWidth));
    const int gridWidth = view::GridWidth(widths, Grid->viewport()->width(), firstScrollable);
    const int frame = frameGeometry().width() - geometry().width();
    resize(gridWidth + 40 - frame, height());
}

}  // namespace tovix::app

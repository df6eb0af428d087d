// SPDX-License-Identifier: GPL-3.0-or-later
#include "historywindow.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QPixmap>
#include <QShowEvent>
#include <QTime>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/prompts.h"
#include "app/qtservices.h"
#include "save/error.h"
#include "save/writefile.h"
#include "table/chartaxis.h"
#include "table/celltext.h"
#include "table/historychart.h"
#include "view/historychart.h"
#include "view/textcodec.h"

namespace tovix::app {

// Shows one figure of a history as a line chart, with a box to choose the figure and commands to
// save or copy the picture. The window keeps references to the history and the marks, so both must
// outlive it. A new figure, a new decimal symbol or a late show leads to Redraw(), which rebuilds
// the chart's content from those references and hands it over whole. While the window is hidden,
// Redraw() just sets outOfDate_, and showEvent() catches up. SaveChart() and CopyChart() take
// their picture from the chart widget and report through Note().
HistoryWindow::HistoryWindow(const table::History& history, const save::TagSet& marked,
                             QWidget* parent)
    : QWidget(parent, Qt::Window), history_(history), marked_(marked) {
    setObjectName(QStringLiteral("HistoryWindow"));
    setWindowTitle(tr("History") + QStringLiteral(" \u2013 ") + ApplicationTitle());
    auto* column = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* figureLabel = new QLabel(tr("&Figure:"), this);
    figureBox_ = new QComboBox(this);
    figureBox_->setObjectName(QStringLiteral("FigureBox"));
    for (const int figure : table::kFigureColumns) {
        // The column number travels as the item's data, so FigureColumn() depends neither on the
        // item's position nor on its text.
        figureBox_->addItem(QString::fromLatin1(table::HeaderText(figure)), figure);
    }
    // Qt selects the first item by itself, so the starting figure is set here. This comes before
    // the connection below, so that it does not call Redraw() while chart_ is still null.
    figureBox_->setCurrentIndex(figureBox_->findData(save::ColumnIndex(save::Column::Treasury)));
    figureLabel->setBuddy(figureBox_);
    connect(figureBox_, &QComboBox::currentIndexChanged, this, [this] { Redraw(); });
    top->addWidget(figureLabel);
    top->addWidget(figureBox_);
    top->addStretch(1);
    // An empty holder that keeps a place left of the picture buttons: AddCommands() fills it later
    // without touching the order of the row.
    commands_ = new QWidget(this);
    auto* commandRow = new QHBoxLayout(commands_);
    commandRow->setContentsMargins(0, 0, 0, 0);
    top->addWidget(commands_);
    // The chart as a picture: saved (Ctrl+S) or copied (Ctrl+C).
    auto* saveChart = new QAction(tr("Save Picture\u2026"), this);
    saveChart->setObjectName(QStringLiteral("actionSaveChart"));
    saveChart->setShortcut(QKeySequence::Save);
    saveChart->setToolTip(tr("Save the chart as a PNG picture (%1)")
                              .arg(saveChart->shortcut().toString(QKeySequence::NativeText)));
    connect(saveChart, &QAction::triggered, this, &HistoryWindow::SaveChart);
    auto* copyChart = new QAction(tr("Copy Picture"), this);
    copyChart->setObjectName(QStringLiteral("actionCopyChart"));
    copyChart->setShortcut(QKeySequence::Copy);
    copyChart->setToolTip(tr("Copy the chart to the clipboard as a picture (%1)")
                              .arg(copyChart->shortcut().toString(QKeySequence::NativeText)));
    connect(copyChart, &QAction::triggered, this, &HistoryWindow::CopyChart);
    for (QAction* action : {saveChart, copyChart}) {
        // Adding the action to the window ties its shortcut to the window itself, not just to the
        // button.
        addAction(action);
        auto* button = new QToolButton(this);
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        top->addWidget(button);
    }
    column->addLayout(top);

    chart_ = new view::HistoryChart(this);
    chart_->setObjectName(QStringLiteral("HistoryChart"));
    column->addWidget(chart_, 1);

    auto* bottom = new QHBoxLayout;
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("ChartNote"));
    bottom->addWidget(note_, 1);
    progress_ = new QLabel(this);
    progress_->setObjectName(QStringLiteral("AddProgress"));
    cancel_ = new QPushButton(tr("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("CancelAdding"));
    connect(cancel_, &QPushButton::clicked, this, &HistoryWindow::CancelRequested);
    bottom->addWidget(progress_, 1);
    bottom->addWidget(cancel_);
    column->addLayout(bottom);
    // Needs progress_ and cancel_ to exist; it hides both until saves are being added.
    SetAdding(false);
    resize(720, 460);
}

HistoryWindow::~HistoryWindow() = default;

HistoryWindow::InFrontAfter::~InFrontAfter() {
    // A window closed or hidden in the meantime stays so.
    if (!window_.isVisible()) return;
    window_.raise();
    window_.activateWindow();
}

// The buttons belong to commands_, the actions stay with the caller. Each button follows its
// action's text and enabled state. A second call would add a second pair.
void HistoryWindow::AddCommands(QAction* addSaves, QAction* exportHistory) {
    for (QAction* action : {addSaves, exportHistory}) {
        auto* button = new QToolButton(commands_);
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        commands_->layout()->addWidget(button);
    }
}

// Can be called again with true to change the text. The flag also decides what Escape does in
// keyPressEvent().
void HistoryWindow::SetAdding(bool adding, const QString& progress) {
    adding_ = adding;
    progress_->setText(progress);
    progress_->setVisible(adding);
    cancel_->setVisible(adding);
}

int HistoryWindow::FigureColumn() const {
    // With nothing selected the data is invalid and this gives 0.
    return figureBox_->currentData().toInt();
}

void HistoryWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Escape stops the saves being added, or else closes the window.
        if (adding_) {
            // Only a request: adding_ stays true until SetAdding(false) is called, so another
            // Escape before that asks again instead of closing the window.
            emit CancelRequested();
        } else {
            close();
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

void HistoryWindow::showEvent(QShowEvent* event) {
    // Qt already counts the widget as visible when this event arrives, so Redraw() does not turn
    // back at its visibility test.
    if (outOfDate_) Redraw();
    QWidget::showEvent(event);
}

void HistoryWindow::Redraw(char decimalSymbol) {
    // Stored before drawing, so that a hidden window uses the new symbol once it is shown.
    decimalSymbol_ = decimalSymbol;
    Redraw();
}

void HistoryWindow::Redraw() {
    // The series of a large history take a while (every country of every save): a hidden
    // window draws them only when it is shown.
    outOfDate_ = !isVisible();
    if (outOfDate_) return;
    // Counted after the early return, so calls on a hidden window do not count.
    ++seriesComputed_;
    const int column = FigureColumn();
    const QString figure = QString::fromLatin1(table::HeaderText(column));
    const std::vector<table::HistorySave>& saves = history_.Saves();
    view::ChartContent content;
    // One scale serves the whole history, since days and file times cannot share an axis.
    const bool byDate = history_.Order() == table::HistoryOrder::GameDate;
    content.scale = byDate ? view::TimeScale::GameDays : view::TimeScale::FileSeconds;
    content.timeTitle =
        byDate ? tr("Game date") : tr("File time (a save without a game date is among them)");
    content.valueTitle =
        figure + (table::FactsOf(column)->percent ? QStringLiteral(" (%)") : QString());
    content.emptyText = saves.empty() ? tr("Open a save: every table read from it becomes a point "
                                           "here. Add saves\u2026 reads older ones.")
                                      : tr("No country to show.");
    content.whole = table::FactsOf(column)->decimals == 0;
    // Adds one entry for each save in history order, so an index into saves is also an index into
    // content.saves. The points below rely on this.
    for (const table::HistorySave& save : saves) {
        // The game's day as the game writes it; else the file's time in the user's locale.
        const QString day =
            save.gameDate
                ? QString::fromStdString(table::GameDayText(*save.gameDate))
                : QLocale().toString(QDateTime::fromMSecsSinceEpoch(save.fileTime / 1'000'000),
                                     QLocale::ShortFormat);
        content.saves.push_back({table::ChartTime(save, history_.Order()),
                                 QtPath(save.shown) + QStringLiteral(", ") + day});
    }
    // styles_ is a member, not a local, so that a country's style carries over from one drawing to
    // the next.
    for (table::StyledSeries& styled :
         styles_.Lines(table::ChartSeries(history_, column, marked_))) {
        const table::HistorySeries& series = styled.series;
        view::ChartLine line;
        line.key = QString::fromStdString(series.tag);
        line.name = view::DecodeSystemText(series.name.empty() ? series.tag : series.name);
        line.colour = QColor::fromRgb(table::kChartColours[styled.style.colour]);
        line.dash = styled.style.dash;
        for (const table::HistorySeries::Point& point : series.points) {
            const table::HistorySave& save = saves[point.save];
            // The figure as the table writes it, from the save's own country.
            const auto country =
                std::find_if(save.countries.begin(), save.countries.end(),
                             [&](const table::HistoryCountry& c) { return c.tag == series.tag; });
            // The time comes from the save's own entry, so points of different countries in one
            // save line up exactly.
            line.points.push_back({content.saves[point.save].time, point.value, point.save,
                                   view::DecodeSystemText(table::CellText(country->Record(), column,
                                                                          decimalSymbol_))});
        }
        content.lines.push_back(std::move(line));
    }
    chart_->SetContent(std::move(content));
}

}  // namespace tovix::app

namespace tovix::app {

void HistoryWindow::Note(const QString& done) {
    // Both places are filled in one pass, so a "%2" inside `done` stays as it is: a file named
    // "a%2.png" is shown under that name.
    note_->setText(
        tr("%1 at %2").arg(done, QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))));
}

void HistoryWindow::SaveChart() {
    // Made at the first save when SetPrompts() was not called, then kept for later ones.
    if (!prompts_) {
        ownPrompts_ = std::make_unique<QtPrompts>(this);
        prompts_ = ownPrompts_.get();
    }
    // Declared before `over`, so destroyed after it: the prompts get their former parent back
    // first, then this window is raised. Both happen on each way out.
    const InFrontAfter front(*this);
    const PromptsOver over(*prompts_, this);
    SaveFileRequest request;
    request.title = tr("Save Chart as Picture");
    request.filters = {tr("PNG picture (*.png)")};
    const std::vector<table::HistorySave>& saves = history_.Saves();
    if (!saves.empty()) {
        // Beside the latest save, named after it and the figure: "campaign-treasury.png".
        const std::string& latest = saves.back().path;
        // DialogFolder() climbs to a parent folder when the name does not survive conversion to a
        // QString and back.
        request.directory = DialogFolder(FolderOf(latest));
        // Just the last extension goes: "march.old.sav" with Treasury gives
        // "march.old-treasury.png". With no saves, nothing is suggested.
        request.fileName = QFileInfo(QtPath(latest)).completeBaseName() + QLatin1Char('-') +
                           figureBox_->currentText().toLower() + QStringLiteral(".png");
    }
    const std::optional<SaveFileAnswer> answer = prompts_->AskSaveFile(request);
    if (!answer) return;
    try {
        // The request names no refused file, so the answer is compared here with each save of the
        // history. Throwing inside the try block brings the refusal to the error box below.
        for (const table::HistorySave& save : saves) {
            if (save::SameFile(FileSystemPath(answer->path), FileSystemPath(QtPath(save.path)))) {
                save::ThrowExportOverSave(CorePath(answer->path));
            }
        }
        // As shown, at the screen's scale.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        chart_->grab().save(&buffer, "PNG");
        // The size is passed along because PNG data contains zero bytes, which would end a plain C
        // string early.
        const save::Replaced replaced = save::WriteFileReplacing(
            FileSystemPath(answer->path), std::string_view(png.constData(), png.size()));
        // The picture has been written by now, so this is a message and not an error, and the note
        // still follows.
        if (replaced.ownerChanged) {
            const std::string message = save::OwnerNotKeptMessage(CorePath(answer->path));
            prompts_->ShowMessage(
                QString::fromLocal8Bit(message.data(), static_cast<qsizetype>(message.size())));
        }
    } catch (const std::exception& e) {
        prompts_->ShowError(ErrorBoxString(e));
        // Leaves the line under the chart as it was, still telling of the last command that
        // succeeded.
        return;
    }
    Note(tr("Chart saved to %1").arg(QFileInfo(answer->path).fileName()));
}

void HistoryWindow::CopyChart() {
    // The same grab as in SaveChart(), but with no dialog, so neither the prompts nor the window
    // order need care.
    QGuiApplication::clipboard()->setPixmap(chart_->grab());
    Note(tr("Chart copied"));
}

}  // namespace tovix::app

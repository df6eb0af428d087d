// SPDX-License-Identifier: GPL-3.0-or-later
#include "historywindow.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/prompts.h"
#include "app/qtservices.h"
#include "table/celltext.h"
#include "table/historychart.h"
#include "table/historyformat.h"
#include "view/historychart.h"
#include "view/textcodec.h"

namespace tovix::app {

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
        figureBox_->addItem(QString::fromLatin1(table::HeaderText(figure)), figure);
    }
    figureBox_->setCurrentIndex(figureBox_->findData(save::ColumnIndex(save::Column::Treasury)));
    figureLabel->setBuddy(figureBox_);
    connect(figureBox_, &QComboBox::currentIndexChanged, this, [this] { Redraw(); });
    top->addWidget(figureLabel);
    top->addWidget(figureBox_);
    top->addStretch(1);
    commands_ = new QWidget(this);
    auto* commandRow = new QHBoxLayout(commands_);
    commandRow->setContentsMargins(0, 0, 0, 0);
    top->addWidget(commands_);
    column->addLayout(top);

    chart_ = new view::HistoryChart(this);
    chart_->setObjectName(QStringLiteral("HistoryChart"));
    column->addWidget(chart_, 1);

    auto* bottom = new QHBoxLayout;
    progress_ = new QLabel(this);
    progress_->setObjectName(QStringLiteral("AddProgress"));
    cancel_ = new QPushButton(tr("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("CancelAdding"));
    connect(cancel_, &QPushButton::clicked, this, &HistoryWindow::CancelRequested);
    bottom->addWidget(progress_, 1);
    bottom->addWidget(cancel_);
    column->addLayout(bottom);
    SetAdding(false);
    resize(720, 460);
}

void HistoryWindow::AddCommands(QAction* addSaves, QAction* exportHistory) {
    for (QAction* action : {addSaves, exportHistory}) {
        auto* button = new QToolButton(commands_);
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        commands_->layout()->addWidget(button);
    }
}

void HistoryWindow::SetAdding(bool adding, const QString& progress) {
    adding_ = adding;
    progress_->setText(progress);
    progress_->setVisible(adding);
    cancel_->setVisible(adding);
}

int HistoryWindow::FigureColumn() const {
    return figureBox_->currentData().toInt();
}

void HistoryWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Escape stops the saves being added, or else closes the window.
        if (adding_) {
            emit CancelRequested();
        } else {
            close();
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

void HistoryWindow::showEvent(QShowEvent* event) {
    if (outOfDate_) Redraw();
    QWidget::showEvent(event);
}

void HistoryWindow::Redraw(char decimalSymbol) {
    decimalSymbol_ = decimalSymbol;
    Redraw();
}

void HistoryWindow::Redraw() {
    // The series of a large history take a while (every country of every save): a hidden
    // window draws them only when it is shown.
    outOfDate_ = !isVisible();
    if (outOfDate_) return;
    ++seriesComputed_;
    const int column = FigureColumn();
    const QString figure = QString::fromLatin1(table::HeaderText(column));
    const std::vector<table::HistorySave>& saves = history_.Saves();
    view::ChartContent content;
    const bool byDate = history_.Order() == table::HistoryOrder::GameDate;
    content.scale = byDate ? view::TimeScale::GameDays : view::TimeScale::FileSeconds;
    content.timeTitle =
        byDate ? tr("Game date") : tr("File time (a save without a game date is among them)");
    content.valueTitle =
        figure + (table::FactsOf(column)->percent ? QStringLiteral(" (%)") : QString());
    content.emptyText = saves.empty() ? tr("Open a save: every table read from it becomes a point "
                                           "here. Add saves\u2026 reads older ones.")
                                      : tr("No country to show.");
    for (const table::HistorySeries& series : table::ChartSeries(history_, column, marked_)) {
        view::ChartLine line;
        line.name = view::DecodeSystemText(series.name.empty() ? series.tag : series.name);
        for (const table::HistorySeries::Point& point : series.points) {
            const table::HistorySave& save = saves[point.save];
            // The figure as the table writes it, from the save's own country.
            const auto country =
                std::find_if(save.countries.begin(), save.countries.end(),
                             [&](const table::HistoryCountry& c) { return c.tag == series.tag; });
            const QString value =
                view::DecodeSystemText(table::CellText(country->Record(), column, decimalSymbol_));
            line.points.push_back(
                {table::ChartTime(save, history_.Order()), point.value,
                 tr("%1\n%2\n%3: %4")
                     .arg(QtPath(save.shown), QString::fromStdString(table::HistoryDateText(save)),
                          figure, value)});
        }
        content.lines.push_back(std::move(line));
    }
    chart_->SetContent(std::move(content));
}

}  // namespace tovix::app

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>
#include <memory>

#include "save/scanner.h"
#include "table/history.h"
#include "table/historychart.h"

class QAction;
class QComboBox;
class QLabel;
class QPushButton;

namespace tovix::view {
class HistoryChart;
}

namespace tovix::app {

class Prompts;

// The history window: the chart of one figure of the save's history, the figure chosen from the
// table's figure columns; the marked countries, or the highest in the latest save while none is
// marked. A country keeps its line's colour while the window lives. The chart is saved as a PNG
// picture (Ctrl+S) or copied (Ctrl+C) as it is shown, at the screen's scale. While saves are
// added, their progress and a Cancel button; Escape cancels too.
class HistoryWindow final : public QWidget {
    Q_OBJECT

public:
    // While this lives, dialogs and boxes come and go over the window; then it is raised and
    // activated again (if shown), whichever window the system gave the activation to.
    class InFrontAfter {
    public:
        explicit InFrontAfter(HistoryWindow& window) : window_(window) {}
        ~InFrontAfter();
        InFrontAfter(const InFrontAfter&) = delete;
        InFrontAfter& operator=(const InFrontAfter&) = delete;

    private:
        HistoryWindow& window_;
    };

    // `history` and `marked` are the main window's, read at every Redraw.
    HistoryWindow(const table::History& history, const save::TagSet& marked, QWidget* parent);
    ~HistoryWindow() override;

    // The dialogs and boxes of the window's own commands (saving the chart), shown over this
    // window; until this is called, Qt's.
    void SetPrompts(Prompts& prompts) { prompts_ = &prompts; }
    // The line under the chart says what the last command on the history did (`done`), and
    // when: "Chart copied at 14:02:11".
    void Note(const QString& done);

    // Draws the history again: after a point was added, a mark changed or the decimal symbol.
    // While the window is hidden, the chart only notes that it is out of date and is drawn
    // when the window is shown.
    void Redraw(char decimalSymbol);
    // Buttons for the main window's commands on the history.
    void AddCommands(QAction* addSaves, QAction* exportHistory);
    // Shows the Cancel button and `progress` while saves are added; hides them with false.
    void SetAdding(bool adding, const QString& progress = {});

    view::HistoryChart* Chart() const { return chart_; }
    QComboBox* FigureBox() const { return figureBox_; }
    // The grid column of the figure shown.
    int FigureColumn() const;
    // How often the chart's series have been computed.
    int SeriesComputed() const { return seriesComputed_; }

    // Saves the chart as a PNG picture where the player chooses; copies it to the clipboard.
    void SaveChart();
    void CopyChart();

signals:
    void CancelRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Redraw();

    const table::History& history_;
    const save::TagSet& marked_;
    std::unique_ptr<Prompts> ownPrompts_;
    Prompts* prompts_ = nullptr;
    table::ChartStyles styles_;
    char decimalSymbol_ = '.';
    bool adding_ = false;
    bool outOfDate_ = true;  // the history, the marks or the symbol changed while hidden
    int seriesComputed_ = 0;
    QComboBox* figureBox_ = nullptr;
    view::HistoryChart* chart_ = nullptr;
    QLabel* progress_ = nullptr;
    QLabel* note_ = nullptr;  // what the last command on the chart did
    QPushButton* cancel_ = nullptr;
    QWidget* commands_ = nullptr;
};

}  // namespace tovix::app

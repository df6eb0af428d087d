#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <memory>
#include <string>

#include "app/prompts.h"
#include "app/qtservices.h"
#include "app/refreshcycle.h"

class QAction;
class QLabel;
class QTableView;
class QToolBar;

namespace tovix::view {
class CountryGrid;
class CountryModel;
}  // namespace tovix::view

namespace tovix::app {

// The main window: tool bar, the country grid and the status bar, and the lists the program
// works on. Its behaviour lies in the handlers named after the events they serve.
class TaboutForm;

class TmainForm final : public QMainWindow, private CycleView {
    Q_OBJECT

public:
    // `prompts` shows the modal windows; `regIni` is the store of the last loaded path;
    // `appDir` is the program's directory with a trailing separator, where the name table lives.
    TmainForm(Prompts& prompts, std::unique_ptr<save::SettingsStore> regIni, QString appDir,
              QWidget* parent = nullptr);
    ~TmainForm() override;

    // How often, at most, the scan lets the event loop run; 0 runs it at every progress point.
    void setEventInterval(int milliseconds) { eventIntervalMs_ = milliseconds; }

    const TableState& state() const { return state_; }
    const RefreshCycle& cycle() const { return cycle_; }
    view::CountryGrid* grid() const { return Grid; }
    TaboutForm* aboutForm() const { return aboutForm_; }
    view::CountryModel* model() const { return model_; }
    QString statusText() const;

    void btnOpenClick();
    void btnRefreshClick();
    void FormActivate();
    void btnAboutClick();
    // A press on the grid, in the grid's numbering (row 0 the header; -1, -1 for no cell).
    void GridMouseDown(int column, int row);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FormCreate();
    void FormClose();
    void BuildWindow();
    // Closes the window if the user asked to while a rebuild was running.
    void FinishPendingClose();

    // CycleView
    bool AutoRefreshOn() const override;
    void SetStatus(std::string_view text) override;
    void ProcessEvents() override;
    void FillGrid() override;
    void SizeColumns() override;

    Prompts& prompts_;
    QToolBar* ToolBar = nullptr;
    view::CountryGrid* Grid = nullptr;
    QLabel* statusPanel_ = nullptr;
    QAction* btnOpen = nullptr;
    QAction* btnRefresh = nullptr;
    QAction* btnAutorefresh = nullptr;
    QAction* ToolButton1 = nullptr;
    QAction* btnAbout = nullptr;
    view::CountryModel* model_ = nullptr;
    TaboutForm* aboutForm_ = nullptr;
    int ClickCol = 0;
    int ClickRow = 0;

    QtCaseFold caseFold_;
    TableState state_;
    std::unique_ptr<save::SettingsStore> RegIni;
    RefreshCycle cycle_;
    QString AppDir;
    char decimalSymbol_ = '.';

    int eventIntervalMs_ = 10;
    QElapsedTimer sinceEvents_;
    bool closePending_ = false;
    bool closed_ = false;
};

}  // namespace tovix::app

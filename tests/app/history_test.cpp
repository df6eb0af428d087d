// SPDX-License-Identifier: GPL-3.0-or-later
// The save's history in the viewer: its points, Add saves, the chart and Export history.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/historywindow.h"
#include "support/savebuilder.h"
#include "tovix-table/tablerun.h"
#include "view/countrygrid.h"
#include "view/historychart.h"
#include "windowtest.h"

namespace tovix::app {
namespace {

namespace fs = std::filesystem;

// A save of `year` whose countries have these treasuries; "" for a save without a date.
std::string Save(const std::string& year,
                 const std::vector<std::pair<std::string, std::string>>& treasuries) {
    std::vector<testing::CountryLines> lines;
    for (const auto& [tag, treasury] : treasuries) {
        lines.push_back({.tag = tag, .treasury = treasury, .major = "no"});
    }
    std::string text = testing::SaveWith(lines);
    if (!year.empty()) {
        text.insert(12, "\tdate = { year = " + year + " month = march day = 2 }\r\n");
    }
    return text;
}

const std::vector<std::pair<std::string, std::string>> kSeven = {
    {"AAA", "10"}, {"BBB", "70"}, {"CCC", "20"}, {"DDD", "60"},
    {"EEE", "30"}, {"FFF", "50"}, {"GGG", "40"}};

class HistoryTest : public WindowTest {
protected:
    // A name outside ASCII: the export writes it in UTF-8.
    HistoryTest() : WindowTest("AAA;Alpha;\r\nBBB;B\xEAta;\r\nREB;Rebels;\r\n") {
        form->resize(900, 500);
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        fs::create_directories(dir.Path() / "saves");
        fs::create_directories(dir.Path() / "out");
    }

    std::string Write(const std::string& name, const std::string& text, int secondsLater = 0) {
        const std::string path = dir.Write(name, text);
        fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(secondsLater));
        return path;
    }
    // The player chooses `paths` in Add saves' dialog.
    void AddSaves(const std::vector<std::string>& paths) {
        QStringList chosen;
        for (const std::string& path : paths) chosen << QString::fromStdString(path);
        prompts.filesAnswers.push_back(chosen);
        Trigger("actionAddSaves");
    }
    HistoryWindow* Window() const { return form->HistoryForm(); }
    view::HistoryChart* Chart() const { return Window()->Chart(); }
    QStringList Legend() const {
        QStringList names;
        for (const view::ChartLine& line : Chart()->Content().lines) names << line.name;
        return names;
    }
    std::vector<std::string> Years() const {
        std::vector<std::string> years;
        for (const table::HistorySave& save : form->Cycle().History().Saves()) {
            years.push_back(save.gameDate ? std::to_string(save.gameDate->year) : "none");
        }
        return years;
    }
    // The colour of each country's line in the chart, by its name in the legend.
    std::map<QString, QRgb> Colours() const {
        std::map<QString, QRgb> colours;
        std::set<std::pair<QRgb, std::size_t>> styles;
        for (const view::ChartLine& line : Chart()->Content().lines) {
            colours[line.name] = line.colour.rgb();
            EXPECT_TRUE(styles.emplace(line.colour.rgb(), line.dash).second)
                << line.name.toStdString() << " looks like another line";
        }
        return colours;
    }
    // A click on the History window's button of `action`.
    void PressButton(const char* action) const {
        for (QToolButton* button : Window()->findChildren<QToolButton*>()) {
            if (button->defaultAction()->objectName() == QLatin1String(action)) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        ADD_FAILURE() << "no button for " << action;
    }
    // A press on the mark of the country `tag` in the table.
    void PressMarkOf(const QString& tag) {
        for (int row = 0; row < form->Model()->rowCount(); ++row) {
            if (form->Model()->Text(row, 1) == tag) return PressMark(row + 1);
        }
        ADD_FAILURE() << "no row of " << tag.toStdString();
    }
    // A press on the mark column of the table's row `row` (from 1).
    void PressMark(int row) {
        QTableView* view = form->Grid()->FrozenView();
        const QRect cell = view->visualRect(form->Model()->index(row - 1, 0));
        QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {},
                          view->viewport()->mapTo(form.get(), cell.center()));
    }
};

TEST_F(HistoryTest, EveryRebuildOfTheSaveIsAPointAndAnotherSaveStartsAfresh) {
    QAction* history = Action("btnHistory");
    EXPECT_FALSE(history->isEnabled()) << "no history before a table";
    const std::string save = Write("saves/campaign.eug", Save("1650", kSeven));
    Open(save);
    ASSERT_TRUE(history->isEnabled());
    QTest::keyClick(form.get(), Qt::Key_H, Qt::ControlModifier);
    ASSERT_TRUE(Window()->isVisible());
    EXPECT_EQ(Years(), (std::vector<std::string>{"1650"}));
    ASSERT_EQ(Chart()->Content().lines.size(), 5u);
    EXPECT_EQ(Chart()->Content().lines[0].points.size(), 1u);

    // The game saves again: a second point, and the chart shows it at once.
    Write("saves/campaign.eug", Save("1651", {{"BBB", "90"}, {"AAA", "15"}}), 5);
    Trigger("btnRefresh");
    EXPECT_EQ(Years(), (std::vector<std::string>{"1650", "1651"}));
    ASSERT_EQ(Legend(), (QStringList{QStringLiteral("B\u00EAta"), "Alpha"}));
    const view::ChartLine& beta = Chart()->Content().lines[0];
    ASSERT_EQ(beta.points.size(), 2u);
    EXPECT_EQ(beta.points[0].value, 70);
    EXPECT_EQ(beta.points[1].value, 90);
    EXPECT_EQ(beta.points[1].text, QStringLiteral("90"));
    EXPECT_EQ(Chart()->Content().saves[1].title, QStringLiteral("campaign.eug, 2 March 1651"));
    EXPECT_EQ(Chart()->Content().timeTitle, QStringLiteral("Game date"));

    // Read again unchanged, or the same bytes written again: no new point.
    Trigger("btnRefresh");
    Write("saves/campaign.eug", Save("1651", {{"BBB", "90"}, {"AAA", "15"}}), 10);
    Trigger("btnRefresh");
    EXPECT_EQ(Years().size(), 2u);

    // Another save starts a history of its own.
    Open(Write("saves/other.eug", Save("1700", kSeven)));
    EXPECT_EQ(Years(), (std::vector<std::string>{"1700"}));
    EXPECT_EQ(Chart()->Content().lines[0].points.size(), 1u);
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('\n').toStdString();
}

TEST_F(HistoryTest, TheChartShowsTheMarkedCountriesOrElseTheFiveHighest) {
    Open(Write("saves/campaign.eug", Save("1650", kSeven)));
    Trigger("btnHistory");
    // Names where the name table has them, tags elsewhere; the highest treasury first.
    EXPECT_EQ(Legend(), (QStringList{QStringLiteral("B\u00EAta"), "DDD", "FFF", "GGG", "EEE"}));

    // Marks made in the table choose the lines, whatever their figures.
    ASSERT_EQ(form->Model()->Text(0, 1), QStringLiteral("AAA"));
    PressMark(1);
    EXPECT_EQ(Legend(), (QStringList{"Alpha"}));
    ASSERT_EQ(form->Model()->Text(1, 1), QStringLiteral("BBB"));
    PressMark(2);
    EXPECT_EQ(Legend(), (QStringList{QStringLiteral("B\u00EAta"), "Alpha"}));

    // Another figure: the same countries, that figure's values and title.
    QComboBox* figure = Window()->FigureBox();
    figure->setCurrentIndex(figure->findText(QStringLiteral("Inflation")));
    EXPECT_EQ(Chart()->Content().valueTitle, QStringLiteral("Inflation (%)"));
    EXPECT_DOUBLE_EQ(Chart()->Content().lines[0].points[0].value, 2.5);  // the sample's 0.025

    // Unmarked again: the five highest.
    PressMark(1);
    PressMark(1);
    EXPECT_EQ(Legend().size(), 5);
}

// A save of `year` whose countries have these treasuries and stabilities.
std::string SaveWithStability(
    const std::string& year,
    const std::vector<std::tuple<std::string, std::string, std::string>>& countries) {
    std::vector<testing::CountryLines> lines;
    for (const auto& [tag, treasury, stability] : countries) {
        lines.push_back({.tag = tag, .treasury = treasury, .major = "no", .stability = stability});
    }
    std::string text = testing::SaveWith(lines);
    text.insert(12, "\tdate = { year = " + year + " month = march day = 2 }\r\n");
    return text;
}

TEST_F(HistoryTest, ACountryKeepsItsColourAcrossFiguresMarksAndAddedSaves) {
    // The five highest treasuries are BBB, DDD, FFF, GGG, EEE; the five highest stabilities
    // AAA, CCC, EEE, FFF, GGG.
    Open(Write("saves/campaign.eug", SaveWithStability("1651", {{"AAA", "10", "3"},
                                                                {"BBB", "70", "-3"},
                                                                {"CCC", "20", "2"},
                                                                {"DDD", "60", "-2"},
                                                                {"EEE", "30", "1"},
                                                                {"FFF", "50", "0"},
                                                                {"GGG", "40", "-1"}})));
    QTest::keyClick(form.get(), Qt::Key_H, Qt::ControlModifier);
    const std::map<QString, QRgb> first = Colours();
    ASSERT_EQ(first.size(), 5u);
    std::map<QString, QRgb> known = first;
    const auto same = [&](const char* when) {
        SCOPED_TRACE(when);
        const std::map<QString, QRgb> now = Colours();
        ASSERT_FALSE(now.empty());
        for (const auto& [name, colour] : now) {
            const auto [at, added] = known.emplace(name, colour);
            EXPECT_EQ(at->second, colour) << name.toStdString() << " changed colour";
        }
    };
    QComboBox* figure = Window()->FigureBox();
    figure->setCurrentIndex(figure->findText(QStringLiteral("Stability")));
    ASSERT_EQ(Legend().size(), 5);
    same("another figure");
    figure->setCurrentIndex(figure->findText(QStringLiteral("Treasury")));
    EXPECT_EQ(Colours(), first);

    // Marks, the figure switched with them.
    PressMarkOf(QStringLiteral("AAA"));
    PressMarkOf(QStringLiteral("DDD"));
    ASSERT_EQ(Legend().size(), 2);
    same("marked");
    figure->setCurrentIndex(figure->findText(QStringLiteral("Income")));
    same("marked, another figure");

    // An older save where the order of the treasuries is another.
    PressMarkOf(QStringLiteral("AAA"));
    PressMarkOf(QStringLiteral("DDD"));
    figure->setCurrentIndex(figure->findText(QStringLiteral("Treasury")));
    AddSaves({Write(
        "saves/old.eug",
        SaveWithStability(
            "1650",
            {{"AAA", "10", "3"}, {"BBB", "1", "-3"}, {"EEE", "900", "1"}, {"GGG", "800", "-1"}}),
        -20)});
    ASSERT_EQ(Years(), (std::vector<std::string>{"1650", "1651"}));
    EXPECT_EQ(Colours(), first);
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('\n').toStdString();
}

TEST_F(HistoryTest, TheChartIsSavedAsAPictureOrCopiedAsShown) {
    const std::string save = Write("saves/campaign.eug", Save("1650", kSeven));
    Open(save);
    QTest::keyClick(form.get(), Qt::Key_H, Qt::ControlModifier);
    // The window's buttons, and their shortcuts.
    const auto press = [&](const char* action) { PressButton(action); };
    EXPECT_EQ(Window()->findChild<QAction*>(QStringLiteral("actionSaveChart"))->shortcut(),
              QKeySequence(QKeySequence::Save));
    EXPECT_EQ(Window()->findChild<QAction*>(QStringLiteral("actionCopyChart"))->shortcut(),
              QKeySequence(QKeySequence::Copy));
    const QSize shown = Chart()->size() * Chart()->devicePixelRatio();
    const QRgb firstLine = Chart()->Content().lines.at(0).colour.rgb();
    const auto hasLine = [&](const QImage& image) {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if ((image.pixel(x, y) & 0xFFFFFF) == (firstLine & 0xFFFFFF)) return true;
            }
        }
        return false;
    };

    // Saved: the dialog suggests a name beside the save, and the picture is the chart's.
    const QString target = QString::fromStdString((dir.Path() / "out/chart.png").string());
    prompts.saveAnswers.push_back(SaveFileAnswer{target, QStringLiteral("PNG picture (*.png)")});
    press("actionSaveChart");
    ASSERT_EQ(prompts.saveRequests.size(), 1u);
    EXPECT_EQ(prompts.saveRequests[0].title, QStringLiteral("Save Chart as Picture"));
    EXPECT_EQ(prompts.saveRequests[0].filters, QStringList{QStringLiteral("PNG picture (*.png)")});
    EXPECT_EQ(
        fs::path(
            (prompts.saveRequests[0].directory + prompts.saveRequests[0].fileName).toStdString()),
        dir.Path() / "saves" / "campaign-treasury.png");
    QImage saved(target, "PNG");
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), shown);
    EXPECT_TRUE(hasLine(saved));
    EXPECT_TRUE(Window()
                    ->findChild<QLabel*>(QStringLiteral("ChartNote"))
                    ->text()
                    .startsWith(QStringLiteral("Chart saved to chart.png at ")));
    // Never over one of the history's saves; cancelled, nothing.
    prompts.saveAnswers.push_back(SaveFileAnswer{QString::fromStdString(save), {}});
    press("actionSaveChart");
    EXPECT_EQ(prompts.errors.size(), 1);
    EXPECT_EQ(dir.Read("saves/campaign.eug"), Save("1650", kSeven));
    press("actionSaveChart");
    EXPECT_EQ(prompts.saveRequests.size(), 3u);

    // Copied: the same picture on the clipboard.
    QGuiApplication::clipboard()->clear();
    press("actionCopyChart");
    const QImage copied = QGuiApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), shown);
    EXPECT_TRUE(hasLine(copied));
}

TEST_F(HistoryTest, TheHistoryWindowsDialogsStandOverItAndItStaysInFront) {
    const std::string current = Write("saves/campaign.eug", Save("1652", kSeven));
    Open(current);
    const std::string older = Write("saves/old/campaign.eug", Save("1650", kSeven), -20);
    QTest::keyClick(form.get(), Qt::Key_H, Qt::ControlModifier);
    // The window the application's keys go to (qWaitForWindowActive counts a window active
    // while its parent or child is).
    const auto active = [&](QWidget* window) {
        return QTest::qWaitFor([&] { return QApplication::activeWindow() == window; }, 2000);
    };
    const auto frontAfter = [&](QWidget* window) {
        EXPECT_TRUE(active(window))
            << "in front: "
            << (QApplication::activeWindow() ? QApplication::activeWindow()->objectName()
                                             : QStringLiteral("none"))
                   .toStdString();
    };
    frontAfter(Window());
    // While a dialog or box is up, the system moves the activation to `window`: as when it
    // closes, to its parent.
    const auto activating = [&](const std::function<QWidget*()>& window) {
        return [&, window] {
            window()->activateWindow();
            EXPECT_TRUE(active(window()));
        };
    };
    prompts.onAsk = activating([&] { return prompts.Parent(); });
    prompts.onShow = prompts.onAsk;
    prompts.parents.clear();
    const auto note = [&] {
        return Window()->findChild<QLabel*>(QStringLiteral("ChartNote"))->text();
    };
    const auto exportTo = [&](const std::string& path) {
        prompts.saveAnswers.push_back(
            SaveFileAnswer{QString::fromStdString(path), QStringLiteral("CSV (*.csv)")});
        PressButton("actionExportHistory");
    };

    // Add saves: its dialog, and the box of the save already in the history.
    prompts.filesAnswers.push_back(
        {QString::fromStdString(older), QString::fromStdString(current)});
    PressButton("actionAddSaves");
    ASSERT_EQ(Years(), (std::vector<std::string>{"1650", "1652"}));
    EXPECT_EQ(prompts.warnings.size(), 1);
    EXPECT_EQ(prompts.parents, (std::vector<QWidget*>{Window(), Window()}));
    frontAfter(Window());

    // Export history: its dialog, the error box when it would write over a save; confirmed
    // in the window. The system's own file dialog (no Qt window) may hand the activation to
    // the main window.
    prompts.onAsk = activating([&] { return form.get(); });
    prompts.parents.clear();
    exportTo(older);
    EXPECT_EQ(prompts.errors.size(), 1);
    frontAfter(Window());
    exportTo((dir.Path() / "out/history.csv").string());
    frontAfter(Window());
    EXPECT_TRUE(note().startsWith(QStringLiteral("History exported to history.csv at ")))
        << note().toStdString();
    // Save Picture's dialog.
    PressButton("actionSaveChart");
    EXPECT_EQ(prompts.parents, (std::vector<QWidget*>(4, Window())));
    frontAfter(Window());

    // Given in the main window, the command's dialog stands over it, and it stays in front.
    form->activateWindow();
    ASSERT_TRUE(active(form.get()));
    prompts.parents.clear();
    Trigger("actionExportHistory");
    EXPECT_EQ(prompts.parents, std::vector<QWidget*>{form.get()});
    frontAfter(form.get());
}

TEST_F(HistoryTest, TheSeriesAreComputedOnlyWhileTheWindowIsShown) {
    const auto pressTreasuryHeader = [&] {
        QHeaderView* header = form->Grid()->horizontalHeader();
        const int treasury = save::ColumnIndex(save::Column::Treasury);
        const QPoint at(
            header->sectionViewportPosition(treasury) + header->sectionSize(treasury) / 2,
            header->height() / 2);
        QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {},
                          header->viewport()->mapTo(form.get(), at));
    };
    const auto pointsOfFirstLine = [&] { return Chart()->Content().lines.at(0).points.size(); };
    const std::string save = Write("saves/campaign.eug", Save("1650", kSeven));
    Open(save);
    // Hidden: rebuilds record their points, and presses sort and mark, but no series is computed.
    Write("saves/campaign.eug", Save("1651", kSeven), 5);
    Trigger("btnRefresh");
    pressTreasuryHeader();
    PressMark(1);
    PressMark(1);
    EXPECT_EQ(Years(), (std::vector<std::string>{"1650", "1651"}));
    EXPECT_EQ(Window()->SeriesComputed(), 0);

    // Ctrl+H shows the window with the whole history, computed once.
    QTest::keyClick(form.get(), Qt::Key_H, Qt::ControlModifier);
    ASSERT_TRUE(Window()->isVisible());
    EXPECT_EQ(Window()->SeriesComputed(), 1);
    EXPECT_EQ(pointsOfFirstLine(), 2u);
    // Shown, the chart follows every change at once.
    PressMark(1);
    EXPECT_EQ(Window()->SeriesComputed(), 2);
    EXPECT_EQ(Legend().size(), 1);

    // Closed again: a new point and a mark wait until the window is shown again.
    QTest::keyClick(Window(), Qt::Key_Escape);
    ASSERT_FALSE(Window()->isVisible());
    Write("saves/campaign.eug", Save("1652", kSeven), 10);
    Trigger("btnRefresh");
    PressMark(1);
    pressTreasuryHeader();
    EXPECT_EQ(Years().size(), 3u);
    EXPECT_EQ(Window()->SeriesComputed(), 2);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(form.get(), Qt::Key_H, Qt::ControlModifier);
    ASSERT_TRUE(Window()->isVisible());
    EXPECT_EQ(Window()->SeriesComputed(), 3);
    EXPECT_EQ(Legend().size(), 5) << "unmarked while hidden: the five highest";
    EXPECT_EQ(pointsOfFirstLine(), 3u);
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('\n').toStdString();
}

TEST_F(HistoryTest, AddSavesReadsTheGoodOnesAndListsTheOthersInOneBox) {
    QAction* add = Action("actionAddSaves");
    EXPECT_FALSE(add->isEnabled()) << "nothing to add to before a table";
    const std::string current = Write("saves/campaign.eug", Save("1652", kSeven));
    Open(current);
    const QString stored = StoredPath();
    ASSERT_EQ(fs::path(stored.toStdString()), fs::path(current));

    const std::string older = Write("saves/old/campaign.eug", Save("1650", kSeven), -20);
    const std::string notASave = Write("saves/notes.eug", "shopping list\r\n");
    const std::string broken =
        Write("saves/broken.eug", testing::SaveWith({{.tag = "SWE", .badboy = "x"}}));
    const std::string middle = Write("saves/autosave.eug", Save("1651", kSeven), -10);
    const std::string copy = Write("saves/copy.eug", Save("1652", kSeven));
    const std::string missing = (dir.Path() / "saves/missing.eug").string();
    // Events run seldom, as with a large save: the progress text still waiting to be shown
    // when the saves are read must not hide the outcome.
    form->SetEventInterval(60'000);
    AddSaves({middle, notASave, copy, older, broken, missing});

    ASSERT_EQ(prompts.requests.size(), 2u);
    EXPECT_EQ(prompts.requests[1].title, QStringLiteral("Add Saves of the Campaign"));
    EXPECT_EQ(fs::path(prompts.requests[1].directory.toStdString()).parent_path(),
              fs::path(current).parent_path());
    EXPECT_EQ(Years(), (std::vector<std::string>{"1650", "1651", "1652"}));
    EXPECT_TRUE(Window()->isVisible());
    EXPECT_EQ(Chart()->Content().lines[0].points.size(), 3u);
    EXPECT_EQ(form->StatusText(), QStringLiteral("2 saves added"));
    // Added saves are never stored as the last one loaded.
    EXPECT_EQ(StoredPath(), stored);

    ASSERT_EQ(prompts.warnings.size(), 1);
    const QString box = prompts.warnings[0];
    const auto native = [](const std::string& path) {
        return QDir::toNativeSeparators(QString::fromStdString(path));
    };
    EXPECT_EQ(box, QStringLiteral("3 of 6 saves could not be read:\n") + native(notASave) +
                       QStringLiteral(": Invalid File Type or File do not Exist!\n") +
                       native(broken) + QStringLiteral(": '' is not a valid integer value.\n") +
                       native(missing) +
                       QStringLiteral(": Invalid File Type or File do not Exist!\n\n"
                                      "Already in the history:\n") +
                       native(copy) + QStringLiteral(": the same save as ") + native(current))
        << box.toStdString();
    EXPECT_TRUE(prompts.errors.isEmpty());
    EXPECT_TRUE(prompts.messages.isEmpty());

    // Cancelled in the dialog: nothing happens.
    AddSaves({});
    EXPECT_EQ(Years().size(), 3u);
    EXPECT_EQ(prompts.warnings.size(), 1);
}

TEST_F(HistoryTest, EscapeOrCancelStopsAddingAndKeepsTheSavesRead) {
    std::vector<std::string> added;
    for (const char* year : {"1650", "1651", "1652"}) {
        added.push_back(Write(std::string("saves/") + year + ".eug", Save(year, kSeven)));
    }
    // Presses while the second save is read: in the main window, in the history window, and
    // on the history window's Cancel button.
    const std::vector<std::function<void()>> stops = {
        [&] { QTest::keyClick(form.get(), Qt::Key_Escape); },
        [&] { QTest::keyClick(Window(), Qt::Key_Escape); },
        [&] {
            auto* cancel = Window()->findChild<QPushButton*>(QStringLiteral("CancelAdding"));
            ASSERT_TRUE(cancel->isVisible());
            QTest::mouseClick(cancel, Qt::LeftButton);
        },
    };
    for (std::size_t i = 0; i < stops.size(); ++i) {
        SCOPED_TRACE(i);
        // Another save each time: a new history.
        Open(Write("saves/campaign" + std::to_string(i) + ".eug", Save("1660", kSeven)));
        ASSERT_EQ(Years().size(), 1u);
        bool stopped = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (stopped || form->StatusText() != QStringLiteral("Adding save 2 of 3")) return;
            stopped = true;
            stops[i]();
        });
        watch.start(0);
        AddSaves(added);
        EXPECT_TRUE(stopped);
        EXPECT_EQ(Years(), (std::vector<std::string>{"1650", "1660"}));
        EXPECT_EQ(form->StatusText(), QStringLiteral("Stopped: 1 save added"));
        EXPECT_FALSE(
            Window()->findChild<QPushButton*>(QStringLiteral("CancelAdding"))->isVisible());
    }
    // Escape afterwards closes the history window, and stops nothing.
    QTest::keyClick(Window(), Qt::Key_Escape);
    EXPECT_FALSE(Window()->isVisible());
    EXPECT_TRUE(prompts.warnings.isEmpty());
    EXPECT_TRUE(prompts.errors.isEmpty());
}

TEST_F(HistoryTest, ExportHistoryWritesWhatTovixTableHistoryWrites) {
    const std::string current = Write("saves/campaign.eug", Save("1652", kSeven));
    Open(current);
    const std::string older = Write("saves/old/campaign.eug", Save("1650", kSeven), -20);
    const std::string undatedLater = Write("saves/undated.eug", Save("", {{"BBB", "1.5"}}), 30);
    AddSaves({older});
    const auto exportAs = [&](const std::string& name, const QString& filter) {
        prompts.saveAnswers.push_back(
            SaveFileAnswer{QString::fromStdString((dir.Path() / name).string()), filter});
        Trigger("actionExportHistory");
    };
    const auto tovixTable = [&](const char* format, const std::vector<std::string>& saves) {
        std::vector<std::string> args = {"--history", format, "--utf8"};
        args.push_back("--names");
        args.push_back((dir.Path() / "app/config/text.csv").string());
        // As a player names them: with the system's separators, as the viewer keeps its paths.
        for (const std::string& save : saves) {
            args.push_back(fs::path(save).make_preferred().string());
        }
        std::string out, err;
        EXPECT_EQ(command::RunCommandLine(args, command::Environment{}, out, err),
                  command::kExitOk);
        return out;
    };
    const QString csv = QStringLiteral("CSV, comma-separated (*.csv)");
    const QString tsv = QStringLiteral("TSV, tab-separated (*.tsv)");
    exportAs("out/history.csv", csv);
    ASSERT_EQ(prompts.saveRequests.size(), 1u);
    EXPECT_EQ(prompts.saveRequests[0].title, QStringLiteral("Export History"));
    EXPECT_EQ(prompts.saveRequests[0].filters, (QStringList{csv, tsv}));
    EXPECT_EQ(
        fs::path(
            (prompts.saveRequests[0].directory + prompts.saveRequests[0].fileName).toStdString()),
        dir.Path() / "saves" / "campaign-history.csv");
    EXPECT_EQ(dir.Read("out/history.csv"), tovixTable("--csv", {current, older}));
    exportAs("out/history.tsv", csv);
    EXPECT_EQ(dir.Read("out/history.tsv"), tovixTable("--tsv", {current, older}));
    // Ordered by file time once a save has no game date, as tovix-table orders them.
    AddSaves({undatedLater});
    exportAs("out/history.txt", tsv);
    EXPECT_EQ(dir.Read("out/history.txt"), tovixTable("--tsv", {current, older, undatedLater}));

    // A version no longer on disk keeps its figures.
    Write("saves/campaign.eug", Save("1653", {{"AAA", "123456"}}), 60);
    Trigger("btnRefresh");
    exportAs("out/versions.tsv", tsv);
    const std::string versions = dir.Read("out/versions.tsv");
    EXPECT_NE(versions.find("campaign.eug\t1652-03-02\tgame\tBBB\tB\xC3\xAAta\t3\t70\t"),
              std::string::npos)
        << versions;
    EXPECT_NE(versions.find("campaign.eug\t1653-03-02\tgame\tAAA\tAlpha\t3\t123456\t"),
              std::string::npos);
    // None of the history's saves is written over.
    exportAs("saves/old/campaign.eug", csv);
    EXPECT_EQ(prompts.errors.size(), 1);
    EXPECT_EQ(dir.Read("saves/old/campaign.eug"), Save("1650", kSeven));
}

}  // namespace
}  // namespace tovix::app

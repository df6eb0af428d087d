// SPDX-License-Identifier: GPL-3.0-or-later
// The second status panel as it is painted: what the player just caused is there whole, at the
// width the window fits itself to and in a narrow window with a long save name.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/statuspanel.h"
#include "support/files.h"
#include "support/savebuilder.h"
#include "view/countrygrid.h"
#include "windowtest.h"

namespace tovix::app {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;

// Narrower than the window fits itself to for the sample (some 530 pixels).
constexpr int kNarrow = 460;
// Room for a failure, the warning of skipped countries and the newest event in their short forms.
constexpr int kWide = 620;

class StatusFitTest : public WindowTest {
protected:
    StatusFitTest() : WindowTest(ReadBytes(fs::path(TOVIX_EXAMPLES) / "config/text.csv")) {}

    StatusPanel* Panel() const { return form->findChild<StatusPanel*>("StatusPanel1"); }
    const FileStatus& Status() const { return Panel()->Status(); }
    int Room() const { return Panel()->contentsRect().width() - 2 * Panel()->margin(); }
    // What the panel paints now.
    QString Painted() const {
        QApplication::processEvents();
        (void)Panel()->grab();
        return Panel()->PaintedText();
    }
    // The painted text holds `part` whole, or its shorter wording `shorter` where that had to
    // take its place; nothing runs over the panel's edge.
    void ExpectWhole(const QString& part, const QString& shorter = {}) const {
        const QString painted = Painted();
        ASSERT_FALSE(part.isEmpty());
        EXPECT_TRUE(painted.contains(part) || (!shorter.isEmpty() && painted.contains(shorter)))
            << '"' << painted.toStdString() << "\" lacks \"" << part.toStdString() << '"';
        const QFontMetrics metrics = Panel()->fontMetrics();
        EXPECT_LE(metrics.horizontalAdvance(painted), Room()) << painted.toStdString();
        EXPECT_FALSE(painted.endsWith(QChar(0x2026))) << "nothing cut: " << painted.toStdString();
        EXPECT_EQ(Panel()->toolTip(), Status().Text()) << "the tooltip holds it all";
        std::printf("  %d px: \"%s\"\n", Room(), qPrintable(painted));
    }
    // The game saves `save` again, later.
    void SaveAgain(const std::string& save, const std::string& bytes) {
        const auto before = fs::last_write_time(save);
        dir.Write(fs::path(save).lexically_relative(dir.Path()).string(), bytes);
        fs::last_write_time(save, before + std::chrono::seconds(10));
    }
    // The player chooses "Sort by change in Treasury: largest rise first" in the cell menu.
    void SortByChangeInTreasury() {
        QTimer::singleShot(0, [] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            for (QAction* action : menu->actions()) {
                if (action->objectName() == QLatin1String("actionSortRisesFirst")) {
                    menu->setActiveAction(action);
                    QTest::keyClick(menu, Qt::Key_Return);
                    return;
                }
            }
            menu->close();
        });
        QWidget* cells = form->Grid()->viewport();
        const QPoint at = form->Grid()->visualRect(form->Model()->index(0, 4)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, cells->mapToGlobal(at));
        QApplication::sendEvent(cells, &event);
        QApplication::processEvents();
    }
};

TEST_F(StatusFitTest, TheNewestEventIsPaintedWholeAtTheFittedWidthAndInANarrowWindow) {
    const std::string sample = ReadBytes(fs::path(TOVIX_EXAMPLES) / "sample.eug");
    const std::string later = ReadBytes(fs::path(TOVIX_EXAMPLES) / "sample-later.eug");
    for (const auto& [name, width] :
         {std::pair<std::string, int>{"sample.eug", 0},
          {"Great Britain autosave from the long campaign of 1492.eug", kNarrow}}) {
        SCOPED_TRACE(name);
        std::printf("%s\n", name.c_str());
        Restart();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        const std::string save = dir.Write("saves/" + name, sample);
        Open(save);
        if (width > 0) {
            form->resize(width - (form->frameGeometry().width() - form->width()), form->height());
        }
        ExpectWhole(Status().read);
        if (width == 0) {
            EXPECT_EQ(Painted(), Status().Text()) << "after the first read it is there whole";
        }

        SaveAgain(save, later);
        Trigger("btnRefresh");
        ExpectWhole(Status().read);

        Trigger("btnRefresh");
        ASSERT_FALSE(Status().unchanged.isEmpty());
        ExpectWhole(Status().unchanged);

        QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(form->FilterEdit(), "ma");
        ExpectWhole(Status().filter);

        prompts.saveAnswers.push_back(SaveFileAnswer{
            QString::fromStdString((dir.Path() / "exports" / "table.csv").string()), {}});
        fs::create_directories(dir.Path() / "exports");
        Trigger("actionExport");
        ASSERT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('|').toStdString();
        ExpectWhole(Status().exported, Status().exportedShort);

        SortByChangeInTreasury();
        ASSERT_FALSE(Status().sort.isEmpty());
        ExpectWhole(Status().sort);
        // The read time gave way before the notes.
        if (!Painted().contains(Status().filter)) {
            EXPECT_FALSE(Painted().contains(Status().read)) << Painted().toStdString();
        }

        Open(dir.Write("saves/notes.eug", "no save"));
        ASSERT_FALSE(Status().failure.isEmpty());
        ExpectWhole(Status().failure, Status().failureCompact);

        // The next read clears the failure.
        Trigger("btnRefresh");
        EXPECT_TRUE(Status().failure.isEmpty());
        ExpectWhole(Status().unchanged);
        EXPECT_FALSE(Painted().contains(QStringLiteral("notes.eug")));
        QTest::keyClick(form->FilterEdit(), Qt::Key_Escape);
    }
}

// A failure, the warning about skipped countries and the newest event: the newest stays whole,
// the warnings take their short forms, and their whole texts stay in the tooltip.
TEST_F(StatusFitTest, TheWarningsShrinkToTheirShortFormsForTheNewestEvent) {
    // SWE's block lacks its technology, which the scan then takes from DAN's block: DAN is lost.
    std::string text = testing::SaveWith({{.tag = "SWE"}, {.tag = "DAN"}, {.tag = "NOR"}});
    const std::size_t technology = text.find(" technology = {");
    text.erase(technology, text.find(" }\r\n}\r\n", technology) + 3 - technology);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    Open(dir.Write("saves/Great Britain autosave from the long campaign of 1492.eug", text));
    form->resize(kWide - (form->frameGeometry().width() - form->width()), form->height());
    ASSERT_EQ(Status().skippedShort, "1 country block skipped");

    Open(dir.Write("saves/notes.eug", "no save"));
    ExpectWhole(Status().failure, Status().failureCompact);
    EXPECT_TRUE(Painted().contains(Status().skippedShort)) << Painted().toStdString();
    EXPECT_FALSE(Painted().contains(Status().skipped)) << Painted().toStdString();

    QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(form->FilterEdit(), "s");
    ExpectWhole(Status().filter);
    EXPECT_EQ(Status().failureShort, "notes.eug not read");
    EXPECT_TRUE(Painted().startsWith(Status().failureShort + "; " + Status().skippedShort + "; "))
        << Painted().toStdString();
}

// Where room is short, the older of two notes gives way first, as the player made them: the
// filter count and the sort note, the export note and "unchanged". The panel is made just wide
// enough for the text without the read time and the oldest note.
TEST_F(StatusFitTest, TheOlderOfTwoNotesGivesWayFirst) {
    enum class Step { Unchanged, Export, Filter, Sort };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        QString FileStatus::*givesWay;
    };
    const std::vector<Case> cases = {
        {"unchanged, then exported",
         {Step::Unchanged, Step::Export, Step::Filter, Step::Sort},
         &FileStatus::unchanged},
        {"exported, then unchanged",
         {Step::Export, Step::Unchanged, Step::Sort, Step::Filter},
         &FileStatus::exported},
        {"filtered, then sorted",
         {Step::Filter, Step::Sort, Step::Unchanged, Step::Export},
         &FileStatus::filter},
        {"sorted, then filtered",
         {Step::Sort, Step::Filter, Step::Export, Step::Unchanged},
         &FileStatus::sort},
    };
    const std::string sample = ReadBytes(fs::path(TOVIX_EXAMPLES) / "sample.eug");
    const std::string later = ReadBytes(fs::path(TOVIX_EXAMPLES) / "sample-later.eug");
    fs::create_directories(dir.Path() / "exports");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        const std::string save = dir.Write("saves/sample.eug", sample);
        Open(save);
        SaveAgain(save, later);
        Trigger("btnRefresh");  // a table with changes, which it can be sorted by
        for (const Step step : c.steps) {
            switch (step) {
                case Step::Unchanged:
                    Trigger("btnRefresh");
                    break;
                case Step::Export:
                    prompts.saveAnswers.push_back(SaveFileAnswer{
                        QString::fromStdString((dir.Path() / "exports" / "table.csv").string()),
                        {}});
                    Trigger("actionExport");
                    break;
                case Step::Filter:
                    QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier);
                    QTest::keyClicks(form->FilterEdit(), "a");
                    break;
                case Step::Sort:
                    SortByChangeInTreasury();
                    break;
            }
        }
        ASSERT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('|').toStdString();
        for (const QString* part :
             {&Status().unchanged, &Status().exported, &Status().filter, &Status().sort}) {
            ASSERT_FALSE(part->isEmpty());
        }
        FileStatus shown = Status();
        shown.read.clear();
        (shown.*c.givesWay).clear();
        const QString expected = shown.Text();
        // Two pixels to spare: the cut at the panel's edge measures the text a little wider.
        const int room = Panel()->fontMetrics().horizontalAdvance(expected) + 2;
        form->resize(form->width() + room - Room(), form->height());
        QApplication::processEvents();
        ASSERT_EQ(Room(), room);
        EXPECT_EQ(Painted().toStdString(), expected.toStdString());
        QTest::keyClick(form->FilterEdit(), Qt::Key_Escape);
    }
}

}  // namespace
}  // namespace tovix::app

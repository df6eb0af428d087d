// SPDX-License-Identifier: GPL-3.0-or-later
// The first start, the keyboard and a maximised window, driven as a player does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTest>
#include <QToolBar>
#include <chrono>
#include <filesystem>
#include <string>

#include "app/qtservices.h"
#include "support/files.h"
#include "view/countrygrid.h"
#include "windowtest.h"

namespace tovix::app {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;

class KeyboardTest : public WindowTest {
protected:
    KeyboardTest() : WindowTest(ReadBytes(fs::path(TOVIX_EXAMPLES) / "config/text.csv")) {}

    void ShowActive() {
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    std::string Sample(const std::string& name = "saves/sample.eug") {
        return dir.Write(name, ReadBytes(fs::path(TOVIX_EXAMPLES) / "sample.eug"));
    }
    QString CurrentTag() const {
        const QModelIndex current = form->Grid()->currentIndex();
        return current.isValid() ? form->Model()->Text(current.row(), 1) : QString();
    }
    QWidget* Focused() const { return QApplication::focusWidget(); }
};

#ifndef _WIN32
// Before any save loaded, the open dialog starts in the user's documents folder, or in the home
// folder where there is none; never in the folder the program was started from.
TEST_F(KeyboardTest, TheFirstOpenDialogStartsInTheDocumentsFolder) {
    const QByteArray home = qgetenv("HOME");
    const fs::path fakeHome = dir.Path() / "home";
    fs::create_directories(fakeHome);
    qputenv("HOME", QByteArray::fromStdString(fakeHome.string()));
    const QString homePath = QString::fromStdString(fakeHome.string());
    for (const bool documents : {false, true}) {
        if (documents) fs::create_directories(fakeHome / "Documents");
        prompts.answers.push_back(QString());  // cancel
        Trigger("btnOpen");
        ASSERT_FALSE(prompts.requests.empty());
        EXPECT_EQ(QDir(prompts.requests.back().directory).absolutePath(),
                  documents ? homePath + "/Documents" : homePath);
    }
    qputenv("HOME", home);
}
#endif

TEST_F(KeyboardTest, TheEmptyWindowSaysHowToStart) {
    ShowActive();
    auto* hint = form->findChild<QLabel*>("EmptyHint");
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(),
              QStringLiteral("Open a save with %1, or drop one here")
                  .arg(QKeySequence(QKeySequence::Open).toString(QKeySequence::NativeText)));
    Open(Sample());
    EXPECT_FALSE(hint->isVisible());
}

// After the first fill the grid has the focus and the current cell is on the first row; later
// fills keep the current country, and never take the focus from the filter field. Space marks
// and unmarks the current row's country.
TEST_F(KeyboardTest, TheGridTakesTheKeyboardAndSpaceMarks) {
    ShowActive();
    const std::string save = Sample();
    prompts.answers.push_back(QString::fromStdString(save));
    QTest::keyClick(form.get(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_FALSE(form->Grid()->isHidden());
    EXPECT_EQ(Focused(), form->Grid());
    EXPECT_EQ(form->Grid()->currentIndex().row(), 0);

    QTest::keyClick(Focused(), Qt::Key_Down);
    QTest::keyClick(Focused(), Qt::Key_Down);
    const QString tag = CurrentTag();
    ASSERT_EQ(form->Grid()->currentIndex().row(), 2);
    QTest::keyClick(Focused(), Qt::Key_Space);
    EXPECT_EQ(Tags().front(), "*" + tag) << "marked and on top";
    EXPECT_EQ(CurrentTag(), tag) << "the current cell goes along";
    QTest::keyClick(Focused(), Qt::Key_Space);
    EXPECT_FALSE(Tags().contains("*" + tag));
    EXPECT_EQ(CurrentTag(), tag);

    // A rebuild keeps the current country.
    const auto written = fs::last_write_time(save);
    dir.Write("saves/sample.eug", ReadBytes(fs::path(TOVIX_EXAMPLES) / "sample-later.eug"));
    fs::last_write_time(save, written + std::chrono::seconds(10));
    QTest::keyClick(Focused(), Qt::Key_F5);
    EXPECT_EQ(CurrentTag(), tag);
    EXPECT_EQ(Focused(), form->Grid());

    // Typing a filter: the fills it causes, and a refresh meanwhile, leave the focus there.
    QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(Focused(), "a");
    EXPECT_EQ(Focused(), form->FilterEdit());
    fs::last_write_time(save, written + std::chrono::seconds(20));
    QTest::keyClick(Focused(), Qt::Key_F5);
    EXPECT_EQ(Focused(), form->FilterEdit());
    QTest::keyClicks(Focused(), "b");
    EXPECT_EQ(form->FilterEdit()->text(), "ab");
}

// Tab reaches every button of the tool bar and the grid, and a focused button shows it.
TEST_F(KeyboardTest, TabReachesTheToolBarAndTheGridWithAVisibleFocus) {
    ShowActive();
    Open(Sample());
    auto* toolBar = form->findChild<QToolBar*>("ToolBar");
    QSet<QWidget*> buttons;
    for (QAction* action : toolBar->actions()) {
        if (QWidget* button = toolBar->widgetForAction(action); button && !action->isSeparator()) {
            buttons.insert(button);
        }
    }
    ASSERT_GE(buttons.size(), 7);
    QSet<QWidget*> reached;
    bool gridAgain = false;
    ASSERT_EQ(Focused(), form->Grid());
    for (int i = 0; i < 30 && !gridAgain; ++i) {
        QTest::keyClick(Focused(), Qt::Key_Tab);
        if (buttons.contains(Focused())) reached.insert(Focused());
        gridAgain = Focused() == form->Grid();
    }
    EXPECT_EQ(reached, buttons);
    EXPECT_TRUE(gridAgain);

    // The open button, drawn with the focus and without.
    QWidget* open = toolBar->widgetForAction(Action("btnOpen"));
    while (Focused() != open) QTest::keyClick(Focused(), Qt::Key_Tab);
    const QImage focused = open->grab().toImage();
    QTest::keyClick(Focused(), Qt::Key_Tab);
    const QImage unfocused = open->grab().toImage();
    EXPECT_NE(focused, unfocused) << "the focus is drawn";
}

// A maximised window stays maximised through rebuilds; the fit to the grid's width applies to
// its normal size, shown when it is restored.
TEST_F(KeyboardTest, AMaximisedWindowStaysMaximised) {
    ShowActive();
    const std::string save = Sample();
    // A normal size wide enough for every column, in any font.
    form->resize(1400, 500);
    QApplication::processEvents();
    form->showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->isMaximized(); }));
    QApplication::processEvents();
    const QRect maximised = form->geometry();
    Open(save);
    for (int i = 1; i <= 2; ++i) {
        fs::last_write_time(save, fs::last_write_time(save) + std::chrono::seconds(10));
        Trigger("btnRefresh");
    }
    QApplication::processEvents();
    EXPECT_TRUE(form->isMaximized());
    EXPECT_EQ(form->geometry(), maximised);

    form->showNormal();
    int sum = 0;
    for (int c = 0; c < 12; ++c) sum += form->Grid()->columnWidth(c);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->frameGeometry().width() == sum + 40; }))
        << "restored to " << form->frameGeometry().width() << ", fitted " << sum + 40;
    EXPECT_FALSE(form->isMaximized());
}

}  // namespace
}  // namespace tovix::app

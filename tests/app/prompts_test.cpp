#include "app/prompts.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>

#include "app/regini.h"
#include "app/tmainform.h"
#include "support/savebuilder.h"
#include "support/tempdir.h"
#include "view/countrymodel.h"

namespace tovix::app {
namespace {

// The program's own dialogs and boxes, answered by a timer the way a player would answer them.
class QtPromptsTest : public ::testing::Test {
protected:
    QtPromptsTest() {
        form.move(0, 0);
        form.show();
    }

    // Runs `answer` on the modal window that the next action shows.
    template <typename Answer>
    static void WhenShown(Answer answer) {
        QTimer::singleShot(0, [answer] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            answer(modal);
        });
    }

    testing::TempDir dir;
    QtPrompts prompts;
    TmainForm form{prompts, std::make_unique<RegIni>(),
                   QString::fromStdString(dir.path().string()) + QLatin1Char('/')};
};

TEST_F(QtPromptsTest, NothingIsStoredButTheLoadPath) {
    const QDir config(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    QFile::remove(config.filePath(QStringLiteral("QtProject.conf")));
    QFile::remove(config.filePath(QStringLiteral("Tovix/tovix.ini")));
    const QString save = QString::fromStdString(
        dir.Write("a.eug", testing::SaveWith({{.tag = "SWE"}})));

    QString title;
    WhenShown([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        dialog->selectFile(save);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    form.findChild<QAction*>(QStringLiteral("btnOpen"))->trigger();
    form.findChild<QAction*>(QStringLiteral("btnRefresh"))->trigger();
    form.close();

    EXPECT_EQ(title, "Open Game");
    EXPECT_EQ(form.model()->rowCount(), 1);
    EXPECT_FALSE(config.exists(QStringLiteral("QtProject.conf")));
    EXPECT_EQ(QDir(config.filePath(QStringLiteral("Tovix"))).entryList(QDir::Files),
              QStringList{"tovix.ini"});
    EXPECT_EQ(QSettings(config.filePath(QStringLiteral("Tovix/tovix.ini")), QSettings::IniFormat)
                  .allKeys(),
              QStringList{"TOVIX/LoadPath"});
}

TEST_F(QtPromptsTest, ThePlainMessageIsCentredOnTheScreen) {
    QPoint centre;
    QString caption;
    WhenShown([&](QWidget* modal) {
        caption = modal->windowTitle();
        centre = modal->frameGeometry().center();
        qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Ok)->click();
    });
    form.findChild<QAction*>(QStringLiteral("btnRefresh"))->trigger();  // no save chosen yet
    EXPECT_EQ(caption, "Ulmar's Tovix 1.03");
    const QPoint screenCentre = form.screen()->availableGeometry().center();
    EXPECT_LE((centre - screenCentre).manhattanLength(), 4)
        << centre.x() << "," << centre.y() << " against " << screenCentre.x() << ","
        << screenCentre.y();
}

}  // namespace
}  // namespace tovix::app

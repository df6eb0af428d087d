// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/prompts.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QScreen>
#include <QStandardPaths>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/regini.h"
#include "app/tmainform.h"
#include "support/savebuilder.h"
#include "support/tempdir.h"
#include "view/countrymodel.h"
#include "version.h"

namespace tovix::app {
namespace {

// The program's own dialogs and boxes, answered by a timer the way a player would answer them.
// A modal window still open after half a second is one no answer expected: it is closed and
// counted, so that no test ever waits on one.
class QtPromptsTest : public ::testing::Test {
protected:
    QtPromptsTest() {
        prompts.SetParent(&form);  // as the program does
        form.show();
        QApplication::processEvents();
        form.move(0, 0);  // the player put the window in a corner
        QObject::connect(&watchdog_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal == seen_) {
                ++unexpected;
                modal->close();
            }
            seen_ = modal;
        });
        watchdog_.start(500);
    }

    // Answers the modal window that the next action shows.
    static void WhenShown(std::function<void(QWidget*)> answer) {
        QTimer::singleShot(0, [answer = std::move(answer)] {
            if (QWidget* modal = QApplication::activeModalWidget()) answer(modal);
        });
    }

    testing::TempDir dir;
    QtPrompts prompts;
    TmainForm form{prompts, std::make_unique<RegIni>(),
                   QString::fromStdString(dir.Path().string()) + QLatin1Char('/')};
    int unexpected = 0;

private:
    QPointer<QWidget> seen_;
    QTimer watchdog_;
};

// Qt's own settings, which the file dialog would write whenever it closes: a settings file
// beside the program's own, or on Windows registry values (where the program's store is a key
// too). All of them, as they read now.
QVariantMap ToolkitSettings() {
#ifdef _WIN32
    QSettings qt(QStringLiteral("HKEY_CURRENT_USER\\Software\\QtProject"), QSettings::NativeFormat);
#else
    QSettings qt(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                     QStringLiteral("/QtProject.conf"),
                 QSettings::IniFormat);
#endif
    QVariantMap values;
    for (const QString& key : qt.allKeys()) values.insert(key, qt.value(key));
    return values;
}

// A session with the open and the export dialog leaves Qt's settings as they were (what other
// Qt programs keep there stays) and stores the save's path only.
TEST_F(QtPromptsTest, NothingIsStoredButTheLoadPath) {
#ifndef _WIN32
    const QDir config(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    QFile::remove(config.filePath(QStringLiteral("QtProject.conf")));
    QFile::remove(config.filePath(QStringLiteral("Tovix/tovix.ini")));
#endif
    const QVariantMap toolkitBefore = ToolkitSettings();
    const QString save =
        QString::fromStdString(dir.Write("a.eug", testing::SaveWith({{.tag = "SWE"}})));
    const QString exported = QFileInfo(save).absolutePath() + QStringLiteral("/a.csv");

    // The player types a full path into the dialog and presses Enter.
    QStringList titles;
    auto typePath = [&titles](const QString& path) {
        return [&titles, path](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            auto* name = modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!dialog || !name) {
                modal->close();
                return;
            }
            titles << dialog->windowTitle();
            name->setText(path);
            QTest::keyClick(name, Qt::Key_Return);
        };
    };
    WhenShown(typePath(save));
    form.findChild<QAction*>(QStringLiteral("btnOpen"))->trigger();
    form.findChild<QAction*>(QStringLiteral("btnRefresh"))->trigger();
    WhenShown(typePath(exported));
    form.findChild<QAction*>(QStringLiteral("actionExport"))->trigger();
    form.close();

    EXPECT_EQ(titles, (QStringList{"Open Game", "Export Table"}));
    EXPECT_EQ(unexpected, 0);
    EXPECT_EQ(form.Model()->rowCount(), 1);
    EXPECT_TRUE(QFileInfo::exists(exported));
    const QVariantMap toolkitAfter = ToolkitSettings();
    EXPECT_TRUE(toolkitAfter == toolkitBefore)
        << "Qt's settings now hold: "
        << toolkitAfter.keys().join(QStringLiteral(", ")).toStdString();
#ifdef _WIN32
    QSettings store(QStringLiteral("HKEY_CURRENT_USER\\TOVIX"), QSettings::NativeFormat);
    EXPECT_EQ(QFileInfo(store.value(QStringLiteral("LoadPath")).toString()).absoluteFilePath(),
              QFileInfo(save).absoluteFilePath());
#else
    EXPECT_FALSE(config.exists(QStringLiteral("QtProject.conf")));
    EXPECT_EQ(QDir(config.filePath(QStringLiteral("Tovix"))).entryList(QDir::Files),
              QStringList{"tovix.ini"});
    EXPECT_EQ(QSettings(config.filePath(QStringLiteral("Tovix/tovix.ini")), QSettings::IniFormat)
                  .allKeys(),
              QStringList{"TOVIX/LoadPath"});
#endif
}

TEST_F(QtPromptsTest, ThePlainMessageIsCentredOnTheScreen) {
    QPoint centre;
    QString caption;
    WhenShown([&](QWidget* modal) {
        caption = modal->windowTitle();
        centre = modal->frameGeometry().center();
        modal->close();
    });
    form.findChild<QAction*>(QStringLiteral("btnRefresh"))->trigger();  // no save chosen yet
    EXPECT_EQ(caption, QStringLiteral("Ulmar's Tovix ") + QLatin1String(tovix::kVersion));
    const QPoint screenCentre = form.screen()->availableGeometry().center();
    EXPECT_LE((centre - screenCentre).manhattanLength(), 4)
        << centre.x() << "," << centre.y() << " against " << screenCentre.x() << ","
        << screenCentre.y();
}

// A box with a short text is still wide enough for its caption beside the frame's icon and
// buttons (about 150 pixels on Windows), so that the title bar shows it whole.
TEST_F(QtPromptsTest, BoxesAreWideEnoughForTheirCaption) {
    for (const bool error : {true, false}) {
        int width = 0;
        int caption = 0;
        WhenShown([&](QWidget* modal) {
            width = modal->width();
            caption = modal->fontMetrics().horizontalAdvance(modal->windowTitle());
            modal->close();
        });
        if (error) {
            prompts.ShowError(QStringLiteral("Range check error."));
        } else {
            prompts.ShowMessage(QStringLiteral("OK."));
        }
        EXPECT_GE(width, caption + 150) << (error ? "error box" : "message box");
    }
}

// The real save dialog: the suggested name in the save's folder, and a name typed without an
// extension takes that of the filter the player picked.
TEST_F(QtPromptsTest, TheSaveDialogSuggestsANameAndTheFiltersExtension) {
    // In Qt's spelling, as the dialog gives its paths ("/" on Windows too).
    const QString folder = QDir::fromNativeSeparators(QString::fromStdString(dir.Path().string()));
    SaveFileRequest request;
    request.title = QStringLiteral("Export Table");
    request.filters = {QStringLiteral("CSV, comma-separated (*.csv)"),
                       QStringLiteral("TSV, tab-separated (*.tsv)")};
    // The folder and the name apart, as the system's dialog takes them.
    request.directory = QString::fromStdString(dir.Path().string());
    request.fileName = QStringLiteral("sample.csv");
    struct Seen {
        QString title, name, folder;
        QStringList filters;
    };
    const auto answer = [&](Seen& seen, bool pickTsv, const QString& typed) {
        WhenShown([&seen, pickTsv, typed](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            auto* name = modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            auto* types = modal->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            if (!dialog || !name || !types) {
                modal->close();
                return;
            }
            seen = {dialog->windowTitle(), name->text(), dialog->directory().absolutePath(),
                    dialog->nameFilters()};
            if (pickTsv) {
                types->setFocus();
                QTest::keyClick(types, Qt::Key_Down);
            }
            name->setText(typed);
            QTest::keyClick(name, Qt::Key_Return);
        });
    };

    Seen seen;
    answer(seen, false, QStringLiteral("table"));
    const std::optional<SaveFileAnswer> csv = prompts.AskSaveFile(request);
    EXPECT_EQ(seen.title, "Export Table");
    EXPECT_EQ(seen.name.toStdString(), "sample.csv");
    EXPECT_EQ(seen.folder, folder);
    EXPECT_EQ(seen.filters, request.filters);
    ASSERT_TRUE(csv);
    EXPECT_EQ(csv->path, folder + QStringLiteral("/table.csv"));
    EXPECT_EQ(csv->filter, request.filters[0]);

    answer(seen, true, QStringLiteral("table"));
    const std::optional<SaveFileAnswer> tsv = prompts.AskSaveFile(request);
    ASSERT_TRUE(tsv);
    EXPECT_EQ(tsv->path, folder + QStringLiteral("/table.tsv"));
    EXPECT_EQ(tsv->filter, request.filters[1]);

    // The save itself, typed by another spelling: refused before any question of replacing it,
    // and the dialog stays for another name.
    const std::string savePath = dir.Write("game/sample.eug", "EU save");
    request.refused = QString::fromStdString(savePath);
    QString refusal;
    bool stayed = false;
    WhenShown([&](QWidget* modal) {
        auto* name = modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name) {
            modal->close();
            return;
        }
        QTimer::singleShot(0, [&refusal] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                refusal = box->text();
                box->accept();
            }
        });
        name->setText(folder + QStringLiteral("/game/../game/sample.eug"));
        QTest::keyClick(name, Qt::Key_Return);
        stayed = modal->isVisible();
        modal->close();
    });
    EXPECT_FALSE(prompts.AskSaveFile(request));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(refusal, QStringLiteral("Cannot export the table over the save file ") +
                           QDir::toNativeSeparators(folder + QStringLiteral("/game/sample.eug")) +
                           QLatin1Char('.'));
    EXPECT_EQ(dir.Read("game/sample.eug"), "EU save");
    EXPECT_EQ(unexpected, 0);
}

}  // namespace
}  // namespace tovix::app

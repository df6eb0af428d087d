// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QGuiApplication>
#include <QSettings>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>

#include "app/regini.h"
#include "app/tmainform.h"
#include "support/scriptedprompts.h"
#include "support/tempdir.h"
#include "view/countrymodel.h"

namespace tovix::app {

// The real main window, with scripted prompts, a name table beside a program folder of its own
// and a settings file in a temporary folder. Tests drive it as a user does: they trigger the
// tool bar's actions by name, switch to the program, and press with the mouse.
class WindowTest : public ::testing::Test {
protected:
    // Without `nameTable`, the program's folder holds no name table.
    explicit WindowTest(std::optional<std::string_view> nameTable) {
        if (nameTable) dir.Write("app/config/text.csv", *nameTable);
        iniFile = QString::fromStdString((dir.Path() / "settings/tovix.ini").string());
        Restart();
    }

    // A new main window, as at the program's start, with the same folders and settings.
    void Restart() {
        form.reset();
        form = std::make_unique<TmainForm>(
            prompts, std::make_unique<RegIni>(iniFile),
            QString::fromStdString((dir.Path() / "app").string()) + QLatin1Char('/'));
        prompts.SetParent(form.get());  // as the program does
        form->SetEventInterval(0);
    }

    QAction* Action(const char* objectName) const {
        QAction* action = form->findChild<QAction*>(QString::fromLatin1(objectName));
        EXPECT_NE(action, nullptr) << objectName;
        return action;
    }
    void Trigger(const char* objectName) const { Action(objectName)->trigger(); }
    // The system says that the program lost or got the activation.
    static void SetActive(bool active) {
        emit qApp->applicationStateChanged(active ? Qt::ApplicationActive
                                                  : Qt::ApplicationInactive);
        QCoreApplication::processEvents();
    }
    // The user switches to another program and back.
    static void Activate() {
        SetActive(false);
        SetActive(true);
    }
    // The user picks `path` in the open dialog.
    void Open(const std::string& path) {
        prompts.answers.push_back(QString::fromStdString(path));
        Trigger("btnOpen");
    }
    // A file dragged in from a file manager and let go over `window`. `atDrop` is what the
    // drag's data reads as when it is let go: under X, another program's data can read as empty
    // by then.
    static void Drop(TmainForm& window, const QByteArray& uriList,
                     const std::optional<QByteArray>& atDrop = std::nullopt) {
        QMimeData mime;
        mime.setData(QStringLiteral("text/uri-list"), uriList);
        const QPointF at(window.width() / 2.0, window.height() / 2.0);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(&window, &enter);
        ASSERT_TRUE(enter.isAccepted());
        if (atDrop) mime.setData(QStringLiteral("text/uri-list"), *atDrop);
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(&window, &drop);
        QCoreApplication::processEvents();
    }
    QString StoredPath() const {
        return QSettings(iniFile, QSettings::IniFormat)
            .value(QStringLiteral("TOVIX/LoadPath"))
            .toString();
    }
    QStringList Column(int column) const {
        QStringList texts;
        for (int r = 0; r < form->Model()->rowCount(); ++r) texts << form->Model()->Text(r, column);
        return texts;
    }
    // The tags in table order, each marked one with a leading "*".
    QStringList Tags() const {
        QStringList tags;
        for (int r = 0; r < form->Model()->rowCount(); ++r) {
            const bool marked =
                form->Model()->index(r, 0).data(view::CountryModel::MarkedRole).toBool();
            tags << (marked ? QStringLiteral("*") : QString()) + form->Model()->Text(r, 1);
        }
        return tags;
    }

    testing::TempDir dir;
    QString iniFile;
    testing::ScriptedPrompts prompts;
    std::unique_ptr<TmainForm> form;
};

}  // namespace tovix::app

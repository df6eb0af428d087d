// SPDX-License-Identifier: GPL-3.0-or-later
// tovix_viewer_check SAVE [HOLD_SECONDS]: starts the real main window with the user's own store
// (the registry), presses the open button with the mouse, answers the open dialog with SAVE as a
// file dialog gives it (forward slashes), and checks what a player would see: the window's title,
// the table, names decoded from the game's code page, no message or error box, the path stored;
// that neither the system's open dialog nor the about box is taken for the player switching back
// to the program once it closes. Then it refreshes, confirms the system's export dialog at once
// (it must offer the save's name in the save's folder), exports the table into a folder whose name
// the ANSI code page cannot hold, and tries to export over the save. SAVE is taken from the
// command line as the viewer takes its file, so that it may lie outside the code page too.
// HOLD_SECONDS keeps the window up afterwards (for a screenshot). Exit status 0 when everything
// held.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <cstdio>

#include "app/prompts.h"
#include "app/qtservices.h"
#include "app/tableexport.h"
#include "app/taboutform.h"
#include "app/regini.h"
#include "app/tmainform.h"
#include "save/winapi.h"
#include "view/countrygrid.h"
#include "support/scriptedprompts.h"
#include "view/countrymodel.h"
#include "version.h"

namespace {

int failures = 0;

void Check(bool ok, const QString& what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.toUtf8().constData());
    if (!ok) ++failures;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tovix"));
    const std::vector<std::string> args = tovix::app::ProgramArguments(argc, argv);
    if (args.empty()) {
        std::fputs("usage: tovix_viewer_check SAVE [HOLD_SECONDS]\n", stderr);
        return 64;
    }
    const QString save =
        QDir::fromNativeSeparators(QDir(tovix::app::QtPath(args[0])).absolutePath());
    const int holdSeconds = args.size() > 1 ? QString::fromStdString(args[1]).toInt() : 0;

    tovix::testing::ScriptedPrompts prompts;
    prompts.answers.push_back(save);
    // The open dialog is the system's own, which is no Qt window (Qt takes the program for
    // inactive while it is up), shown as the viewer shows it; it stays up a moment and is closed
    // as a player closes it. Its taking the activation and giving it back is no switching back to
    // the program.
    tovix::app::QtPrompts systemDialogs;
    prompts.onAsk = [&systemDialogs] {
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (HWND shown = FindWindowW(nullptr, L"Open Game"))
                PostMessageW(shown, WM_CLOSE, 0, 0);
        });
        closer.start(1000);
        tovix::app::OpenFileRequest request;
        request.title = QStringLiteral("Open Game");
        systemDialogs.AskOpenFile(request);
    };
    tovix::app::TmainForm form(prompts, std::make_unique<tovix::app::RegIni>(),
                               QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    form.show();
    Check(QTest::qWaitForWindowExposed(&form, 20000), QStringLiteral("the window comes up"));
    Check(form.windowTitle() == QStringLiteral("Ulmar's Tovix ") + QLatin1String(tovix::kVersion),
          QStringLiteral("title \"%1\"").arg(form.windowTitle()));

    auto* toolBar = form.findChild<QToolBar*>(QStringLiteral("ToolBar"));
    QWidget* openButton =
        toolBar ? toolBar->widgetForAction(form.findChild<QAction*>(QStringLiteral("btnOpen")))
                : nullptr;
    Check(openButton != nullptr, QStringLiteral("the open button is on the tool bar"));
    if (openButton) QTest::mouseClick(openButton, Qt::LeftButton);
    QElapsedTimer waiting;
    waiting.start();
    while (form.Grid()->isHidden() && prompts.messages.isEmpty() && prompts.errors.isEmpty() &&
           waiting.elapsed() < 30000) {
        QTest::qWait(50);
    }

    Check(prompts.requests.size() == 1, QStringLiteral("the open dialog was shown once"));
    Check(prompts.messages.isEmpty() && prompts.errors.isEmpty(),
          QStringLiteral("no message or error box: %1")
              .arg((prompts.messages + prompts.errors).join(QStringLiteral(" | "))));
    Check(!form.Grid()->isHidden(), QStringLiteral("the table is shown"));
    Check(form.StatusText() == QStringLiteral("Finished!"),
          QStringLiteral("status \"%1\"").arg(form.StatusText()));
    const tovix::view::CountryModel* model = form.Model();
    Check(model->rowCount() == 40, QStringLiteral("%1 countries").arg(model->rowCount()));
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row) {
        names << model->Text(row, tovix::save::ColumnIndex(tovix::save::Column::Tag)) +
                     QLatin1Char('=') +
                     model->Text(row, tovix::save::ColumnIndex(tovix::save::Column::Country));
    }
    // The sample's names as the game's code page (Windows-1252) reads them.
    Check(names.contains(QStringLiteral("ALH=Alheim")) &&
              names.contains(QString::fromUtf8("BBU=B\xC3\xB6"
                                               "burg")),
          QStringLiteral("names decoded: %1").arg(names.mid(0, 3).join(", ")));

    // Neither the open dialog nor the about box, once closed, counts as the player switching
    // back: the table is not read again.
    const auto unchanged = [&] {
        return form.FileStatusText().contains(QStringLiteral("unchanged"));
    };
    QTest::qWait(1500);
    Check(!unchanged(), QStringLiteral("after the open dialog: \"%1\"").arg(form.FileStatusText()));
    QWidget* aboutButton =
        toolBar ? toolBar->widgetForAction(form.findChild<QAction*>(QStringLiteral("btnAbout")))
                : nullptr;
    Check(aboutButton != nullptr, QStringLiteral("the about button is on the tool bar"));
    if (aboutButton) {
        QTimer::singleShot(500, form.AboutForm()->BitBtn1, &QPushButton::click);
        QTest::mouseClick(aboutButton, Qt::LeftButton);
        QTest::qWait(1500);
        Check(!unchanged(),
              QStringLiteral("after the about box: \"%1\"").arg(form.FileStatusText()));
    }

    // The path stored as the registry holds it: the characters themselves, Windows' separators.
    wchar_t stored[1024] = {};
    DWORD size = sizeof stored;
    const bool read = RegGetValueW(HKEY_CURRENT_USER, L"TOVIX", L"LoadPath", RRF_RT_REG_SZ, nullptr,
                                   stored, &size) == ERROR_SUCCESS;
    Check(read && QString::fromWCharArray(stored) == QDir::toNativeSeparators(save),
          QStringLiteral("LoadPath \"%1\"").arg(QString::fromWCharArray(stored)));

    // A refresh of the same file, as the refresh button does it.
    QWidget* refreshButton =
        toolBar ? toolBar->widgetForAction(form.findChild<QAction*>(QStringLiteral("btnRefresh")))
                : nullptr;
    Check(refreshButton != nullptr, QStringLiteral("the refresh button is on the tool bar"));
    if (refreshButton) QTest::mouseClick(refreshButton, Qt::LeftButton);
    Check(prompts.messages.isEmpty() && prompts.errors.isEmpty() && !form.Grid()->isHidden(),
          QStringLiteral("refreshed: %1").arg((prompts.messages + prompts.errors).join(" | ")));

    // The export's dialog, the system's own as the viewer shows it, confirmed at once: it offers
    // the save's name in the save's folder, whatever folder a dialog visited last.
    {
        int tries = 0;
        QTimer accepter;
        QObject::connect(&accepter, &QTimer::timeout, [&tries] {
            if (HWND shown = FindWindowW(nullptr, L"Export Table")) {
                PostMessageW(shown, WM_COMMAND, ++tries > 3 ? IDCANCEL : IDOK, 0);
            }
        });
        accepter.start(1000);
        tovix::app::SaveFileRequest request = tovix::app::ExportRequest(tovix::app::CorePath(save));
        request.title = QStringLiteral("Export Table");
        const std::optional<tovix::app::SaveFileAnswer> answer = systemDialogs.AskSaveFile(request);
        const QFileInfo saved(save);
        const QString offered = saved.absolutePath() + QLatin1Char('/') + saved.completeBaseName() +
                                QStringLiteral(".csv");
        Check(
            answer &&
                QDir::fromNativeSeparators(answer->path).compare(offered, Qt::CaseInsensitive) == 0,
            QStringLiteral("the system's export dialog offers %1: %2")
                .arg(offered, answer ? answer->path : QStringLiteral("no answer")));
    }

    // The export, chosen from the Table menu, into "Сохранения" (saves, in Russian).
    QTemporaryDir temporary;
    const QString folder = temporary.filePath(
        QStringLiteral("\u0421\u043e\u0445\u0440\u0430\u043d\u0435\u043d\u0438\u044f"));
    QDir().mkpath(folder);
    const QString exported = folder + QStringLiteral("/table.csv");
    auto* exportAction = form.findChild<QAction*>(QStringLiteral("actionExport"));
    Check(exportAction != nullptr, QStringLiteral("the export action is there"));
    prompts.saveAnswers.push_back(tovix::app::SaveFileAnswer{exported, QString()});
    if (exportAction) exportAction->trigger();
    QFile csv(exported);
    Check(prompts.errors.isEmpty() && csv.open(QIODevice::ReadOnly) &&
              csv.readLine().startsWith("Marked,Tag,Country,"),
          QStringLiteral("exported to %1: %2").arg(exported, prompts.errors.join(" | ")));

    // Over the save itself: refused, and the message names the save as it is spelt.
    prompts.saveAnswers.push_back(tovix::app::SaveFileAnswer{save, QString()});
    if (exportAction) exportAction->trigger();
    const QString refused = QStringLiteral("Cannot export the table over the save file ") +
                            QDir::toNativeSeparators(save) + QLatin1Char('.');
    Check(prompts.errors == QStringList{refused},
          QStringLiteral("refused: %1").arg(prompts.errors.join(" | ")));

    if (holdSeconds > 0) QTest::qWait(holdSeconds * 1000);
    form.close();
    std::printf("%s\n", failures == 0 ? "viewer check passed" : "viewer check FAILED");
    return failures == 0 ? 0 : 1;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Takes the README's screenshot: starts the main window, opens the sample save through scripted
// prompts (the viewer itself has no command line) and saves the window as a PNG.
//
//   tovix-screenshot SAVE OUTPUT.png [--mark TAG]... [--press-header COL]... [--then LATER]
//                    [--filter TEXT] [--add OLDER]... [--chart FIGURE] [--step STEP]...
//
// With --then, the save is read from a copy in a temporary folder, which LATER then replaces
// (the game saving again) before a refresh: the window shows what changed. --filter types TEXT
// into the filter field. --add reads the OLDER saves into the save's history (Add saves), and
// --chart takes the history window instead, showing FIGURE (a column's header). Each --step
// then does one more thing a player does, in the order given: "refresh" (F5), "open:FILE",
// "export:FILE", "sort-change:COL" (the cell menu's largest rise first), "filter:TEXT" or
// "width:PIXELS" (the window's outer width).
//
// SAVE "-" takes the empty window, as it starts. tools/screenshot.sh runs it under Xvfb with the
// sample.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <optional>

#include "support/scriptedprompts.h"
#include "app/historywindow.h"
#include "app/regini.h"
#include "app/tmainform.h"
#include "view/countrygrid.h"
#include "view/countrymodel.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(
            stderr,
            "usage: tovix-screenshot SAVE OUTPUT.png [--mark TAG]... [--press-header COL]... "
            "[--then LATER] [--filter TEXT] [--add OLDER]... [--chart FIGURE] [--step STEP]...\n");
        return 64;
    }
    QString save = QFileInfo(args[1]).absoluteFilePath();
    const QString output = args[2];
    const QString names = QFileInfo(save).absolutePath() + QLatin1Char('/');
    QString later;
    QString filter;
    QStringList added;
    QString chart;
    for (int i = 3; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--then")) later = QFileInfo(args[i + 1]).absoluteFilePath();
        if (args[i] == QLatin1String("--filter")) filter = args[i + 1];
        if (args[i] == QLatin1String("--add")) added << QFileInfo(args[i + 1]).absoluteFilePath();
        if (args[i] == QLatin1String("--chart")) chart = args[i + 1];
    }
    QTemporaryDir work;
    if (!later.isEmpty()) {
        // The save the window watches, which the game writes again.
        const QString copy = work.filePath(QFileInfo(save).fileName());
        if (!work.isValid() || !QFile::copy(save, copy)) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(save));
            return 1;
        }
        save = copy;
    }

    tovix::testing::ScriptedPrompts prompts;
    prompts.answers.push_back(save);
    prompts.onShow = [&prompts] {
        std::fprintf(stderr, "%s\n", qPrintable((prompts.errors + prompts.messages).join(u' ')));
    };
    // A settings file of its own, so that taking a screenshot never changes the user's.
    const QString ini = QDir::temp().filePath(QStringLiteral("tovix-screenshot.ini"));
    tovix::app::TmainForm form(prompts, std::make_unique<tovix::app::RegIni>(ini), names);
    form.show();
    // SAVE "-" takes the window as it starts, empty.
    if (args[1] != QLatin1String("-")) {
        form.findChild<QAction*>(QStringLiteral("btnOpen"))->trigger();
    }
    QFile::remove(ini);

    // The presses a player would make: on header cells and on the mark cells of countries.
    for (int i = 3; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--press-header")) {
            emit form.Grid()->CellPressed(args[i + 1].toInt(), 0, false);
        } else if (args[i] == QLatin1String("--mark")) {
            for (int row = 0; row < form.Model()->rowCount(); ++row) {
                if (form.Model()->Text(row, 1) == args[i + 1]) {
                    emit form.Grid()->CellPressed(0, row + 1, false);
                    break;
                }
            }
        }
    }

    if (!later.isEmpty()) {
        QFile::remove(save);
        QFile saved(save);
        QFile from(later);
        if (!from.open(QIODevice::ReadOnly) || !saved.open(QIODevice::WriteOnly) ||
            saved.write(from.readAll()) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(save));
            return 1;
        }
        saved.setFileTime(QDateTime::currentDateTime().addSecs(10),
                          QFileDevice::FileModificationTime);
        saved.close();
        form.findChild<QAction*>(QStringLiteral("btnRefresh"))->trigger();
    }
    if (!filter.isEmpty()) {
        form.findChild<QAction*>(QStringLiteral("actionFilter"))->trigger();
        form.FilterEdit()->setText(filter);
    }

    if (!added.isEmpty()) {
        prompts.filesAnswers.push_back(added);
        form.findChild<QAction*>(QStringLiteral("actionAddSaves"))->trigger();
    }
    for (int i = 3; i + 1 < args.size(); i += 2) {
        if (args[i] != QLatin1String("--step")) continue;
        const QString step = args[i + 1].section(QLatin1Char(':'), 0, 0);
        const QString value = args[i + 1].section(QLatin1Char(':'), 1);
        if (step == QLatin1String("refresh")) {
            form.findChild<QAction*>(QStringLiteral("btnRefresh"))->trigger();
        } else if (step == QLatin1String("open")) {
            prompts.answers.push_back(QFileInfo(value).absoluteFilePath());
            form.findChild<QAction*>(QStringLiteral("btnOpen"))->trigger();
        } else if (step == QLatin1String("export")) {
            prompts.saveAnswers.push_back(
                tovix::app::SaveFileAnswer{QFileInfo(value).absoluteFilePath(), QString()});
            form.findChild<QAction*>(QStringLiteral("actionExport"))->trigger();
        } else if (step == QLatin1String("sort-change")) {
            // The cell menu of the first row's figure, its "largest rise first" chosen.
            QTimer::singleShot(0, [] {
                if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                    for (QAction* action : menu->actions()) {
                        if (action->objectName() == QLatin1String("actionSortRisesFirst")) {
                            action->trigger();
                        }
                    }
                    menu->close();
                }
            });
            QWidget* cells = form.Grid()->viewport();
            const QPoint at =
                form.Grid()->visualRect(form.Model()->index(0, value.toInt())).center();
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, cells->mapToGlobal(at));
            QApplication::sendEvent(cells, &event);
            QApplication::processEvents();
        } else if (step == QLatin1String("filter")) {
            form.findChild<QAction*>(QStringLiteral("actionFilter"))->trigger();
            form.FilterEdit()->setText(value);
        } else if (step == QLatin1String("width")) {
            form.resize(value.toInt() - (form.frameGeometry().width() - form.width()),
                        form.height());
        }
        QApplication::processEvents();
    }

    QWidget* shown = &form;
    if (!chart.isEmpty()) {
        form.findChild<QAction*>(QStringLiteral("btnHistory"))->trigger();
        QWidget* window = form.HistoryForm();
        auto* figure = window->findChild<QComboBox*>(QStringLiteral("FigureBox"));
        figure->setCurrentIndex(figure->findText(chart));
        window->resize(760, 440);
        shown = window;
    }

    // The width the window took for its columns; tall enough for a good part of the table.
    form.resize(form.width(), 460);

    QTimer::singleShot(500, [&] {
        const QPixmap shot = shown->grab();
        if (!shot.save(output)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(output));
            QApplication::exit(1);
            return;
        }
        QApplication::exit(0);
    });
    return QApplication::exec();
}

// Takes the README's screenshot: starts the main window, opens the sample save through scripted
// prompts (the viewer itself has no command line) and saves the window as a PNG.
//
//   tovix-screenshot SAVE OUTPUT.png [--mark TAG]... [--press-header COL]...
//
// tools/screenshot.sh runs it under Xvfb with the sample.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <optional>

#include "support/scriptedprompts.h"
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
            "usage: tovix-screenshot SAVE OUTPUT.png [--mark TAG]... [--press-header COL]...\n");
        return 64;
    }
    const QString save = QFileInfo(args[1]).absoluteFilePath();
    const QString output = args[2];

    tovix::testing::ScriptedPrompts prompts;
    prompts.answers.push_back(save);
    prompts.onShow = [&prompts] {
        std::fprintf(stderr, "%s\n", qPrintable((prompts.errors + prompts.messages).join(u' ')));
    };
    // A settings file of its own, so that taking a screenshot never changes the user's.
    const QString ini = QDir::temp().filePath(QStringLiteral("tovix-screenshot.ini"));
    tovix::app::TmainForm form(prompts, std::make_unique<tovix::app::RegIni>(ini),
                               QFileInfo(save).absolutePath() + QLatin1Char('/'));
    form.show();
    form.findChild<QAction*>(QStringLiteral("btnOpen"))->trigger();
    QFile::remove(ini);

    // The presses a player would make: on header cells and on the mark cells of countries.
    for (int i = 3; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--press-header")) {
            emit form.grid()->cellPressed(args[i + 1].toInt(), 0, false);
        } else if (args[i] == QLatin1String("--mark")) {
            for (int row = 0; row < form.model()->rowCount(); ++row) {
                if (form.model()->text(row, 1) == args[i + 1]) {
                    emit form.grid()->cellPressed(0, row + 1, false);
                    break;
                }
            }
        }
    }

    // The width the window took for its columns; tall enough for a good part of the table.
    form.resize(form.width(), 460);

    QTimer::singleShot(500, [&] {
        const QPixmap shot = form.grab();
        if (!shot.save(output)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(output));
            QApplication::exit(1);
            return;
        }
        QApplication::exit(0);
    });
    return QApplication::exec();
}

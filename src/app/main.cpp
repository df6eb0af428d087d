// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <string>
#include <vector>

#include "app/commandline.h"
#include "app/console.h"
#include "app/prompts.h"
#include "app/qtservices.h"
#include "app/regini.h"
#include "app/tmainform.h"
#include "save/winapi.h"
#include "version.h"

int main(int argc, char* argv[]) {
    using tovix::app::CommandLine;
    // --help and --version answer before there is any window, so they need no display.
    for (int i = 1; i < argc && std::string(argv[i]) != "--"; ++i) {
        const std::string arg = argv[i];
        if (tovix::app::IsHelpSwitch(arg)) {
            tovix::app::PrintForUser(tovix::app::UsageText());
            return 0;
        }
        if (arg == "--version") {
            tovix::app::PrintForUser(tovix::app::VersionText());
            return 0;
        }
    }

    QApplication app(argc, argv);  // takes Qt's own options (-platform, -style) out of argv
    const CommandLine line = tovix::app::ParseCommandLine(tovix::app::ProgramArguments(argc, argv));
    if (line.action == CommandLine::Action::Error) {
        tovix::app::PrintErrorForUser(tovix::app::UsageErrorText(line.error));
        return tovix::app::kExitUsage;
    }
    QApplication::setApplicationName(QStringLiteral("Tovix"));
    // The desktop entry the window belongs to, so that docks and Wayland show its icon and name.
    QGuiApplication::setDesktopFileName(QLatin1String(tovix::kAppId));
#ifdef _WIN32
    // A mutex named after the application id, held until the program ends (Windows lets go of it
    // then): the installer and the uninstaller look for it and ask the player to close Tovix
    // before they replace or remove its files.
    CreateMutexA(nullptr, FALSE, tovix::kAppId);
#endif

    tovix::app::QtPrompts prompts;
    tovix::app::TmainForm mainForm(
        prompts, std::make_unique<tovix::app::RegIni>(),
        QDir(QCoreApplication::applicationDirPath()).absolutePath() + QLatin1Char('/'));
    prompts.SetParent(&mainForm);
    // Centred on the screen when first shown.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = mainForm.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        mainForm.move(frame.topLeft());
    }
    // The save named on the command line, its bytes as they are.
    if (!line.file.empty()) mainForm.OpenAtStart(tovix::app::FullPath(line.file));
    mainForm.show();
    return QApplication::exec();
}

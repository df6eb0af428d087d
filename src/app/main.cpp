// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QDir>
#include <QScreen>

#include "app/prompts.h"
#include "app/regini.h"
#include "app/tmainform.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tovix"));
    // The desktop entry the window belongs to, so that docks and Wayland show its icon and name.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.tovix.Tovix"));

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
    mainForm.show();
    return QApplication::exec();
}

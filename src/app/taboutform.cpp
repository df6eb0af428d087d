// SPDX-License-Identifier: GPL-3.0-or-later
#include "taboutform.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "version.h"

namespace tovix::app {

TaboutForm::TaboutForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("aboutForm"));
    setWindowTitle(QStringLiteral("About Tovix"));
    setFixedSize(247, 128);
    setModal(true);
    // The dialog font: 8 points at 96 dots per inch, a character height of 11 pixels, so that the
    // credit line fits its two-line label.
    QFont dialogFont = font();
    dialogFont.setPixelSize(11);
    setFont(dialogFont);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    BitBtn1 = new QPushButton(QIcon(QStringLiteral(":/icons/ok.png")), QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(88, 88, 75, 25);
    BitBtn1->setDefault(true);
    BitBtn1->setAutoDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &TaboutForm::BitBtn1Click);

    Label1 = new QLabel(QStringLiteral("Tovix v ") + QLatin1String(kVersion), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(96, 24);
    Label1->adjustSize();

    Label2 = new QLabel(QStringLiteral("Country table for Europa Universalis"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(64, 48, 129, 33);
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setWordWrap(true);

    BitBtn1->setFocus();
}

void TaboutForm::BitBtn1Click() {
    accept();
}

void TaboutForm::showEvent(QShowEvent* event) {
    if (!shownBefore_) {
        // Centred on the screen the first time; later showings keep the user's place, which a
        // hidden window remembers by itself.
        shownBefore_ = true;
        const QScreen* screen =
            parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
        setAttribute(Qt::WA_Moved);
    }
    QDialog::showEvent(event);
}

void TaboutForm::keyPressEvent(QKeyEvent* event) {
    // There is no cancel button: Escape does nothing.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace tovix::app

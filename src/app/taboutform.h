// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace tovix::app {

// The about box: the program's name and version and a credit line. Created once, hidden, and
// shown modally by the main window's about button as often as asked; it opens centred on the
// screen the first time and afterwards where the user left it.
class TaboutForm final : public QDialog {
    Q_OBJECT

public:
    explicit TaboutForm(QWidget* parent = nullptr);

    QPushButton* BitBtn1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BitBtn1Click();

    bool shownBefore_ = false;
};

}  // namespace tovix::app

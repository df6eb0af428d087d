// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>
#include <QString>

namespace tovix::app {

// A status bar panel that takes the room it is given and, where its text does not fit, shows
// the text's start with "…" at the end; the whole text stays its text() and its tooltip.
class StatusPanel : public QLabel {
public:
    using QLabel::QLabel;

    // The text as the panel shows it in its present width.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tovix::app

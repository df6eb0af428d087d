// SPDX-License-Identifier: GPL-3.0-or-later
#include "statuspanel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStringList>
#include <QStyle>

namespace tovix::app {

QString FileStatus::Text() const {
    QString table = name;
    for (const QString* part : {&read, &unchanged, &exported}) {
        if (!part->isEmpty()) table += QStringLiteral(", ") + *part;
    }
    if (!failure.isEmpty() && !table.isEmpty()) {
        table = QStringLiteral("the table is ") + table;
    }
    QStringList parts;
    for (const QString& part : {failure, skipped, table, filter, sort}) {
        if (!part.isEmpty()) parts << part;
    }
    return parts.join(QStringLiteral("; "));
}

QString FileStatus::Fitted(const QFontMetrics& metrics, int room) const {
    FileStatus shown = *this;
    const auto fits = [&] { return metrics.horizontalAdvance(shown.Text()) <= room; };
    for (QString* part :
         {&shown.exported, &shown.unchanged, &shown.sort, &shown.filter, &shown.read}) {
        if (fits()) return shown.Text();
        part->clear();
    }
    if (fits() || shown.name.isEmpty()) return shown.Text();
    // The name takes the room the other parts leave, and keeps its start and its end.
    const int others = metrics.horizontalAdvance(shown.Text()) - metrics.horizontalAdvance(name);
    shown.name = metrics.elidedText(name, Qt::ElideMiddle, room - others);
    if (shown.name.isEmpty()) shown.name = QString(QChar(0x2026));
    return shown.Text();
}

void StatusPanel::SetStatus(const FileStatus& status) {
    status_ = status;
    const QString text = status_.Text();
    setText(text);
    setToolTip(text);  // the whole text, where the panel shows less
    update();
}

int StatusPanel::Room() const {
    return contentsRect().width() - 2 * margin();
}

QString StatusPanel::ShownText() const {
    return fontMetrics().elidedText(status_.Fitted(fontMetrics(), Room()), Qt::ElideRight, Room());
}

void StatusPanel::paintEvent(QPaintEvent* event) {
    if (fontMetrics().horizontalAdvance(text()) <= Room()) {
        QLabel::paintEvent(event);  // it fits: drawn as any label
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, room, static_cast<int>(alignment()), palette(), isEnabled(),
                          ShownText(), foregroundRole());
}

}  // namespace tovix::app

// SPDX-License-Identifier: GPL-3.0-or-later
#include "statuspanel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStringList>
#include <QStyle>
#include <algorithm>

namespace tovix::app {

namespace {

// The part an event sets, of a FileStatus or of a const one.
template <class Status>
auto* PartOf(Status& status, FileStatus::Event event) {
    using Event = FileStatus::Event;
    switch (event) {
        case Event::Unchanged:
            return &status.unchanged;
        case Event::Exported:
            return &status.exported;
        case Event::Filter:
            return &status.filter;
        case Event::Sort:
            return &status.sort;
        case Event::Failure:
            return &status.failure;
        case Event::Read:
            break;
    }
    return &status.read;
}

}  // namespace

void FileStatus::Happened(Event event) {
    events_.erase(std::remove(events_.begin(), events_.end(), event), events_.end());
    events_.push_back(event);
}

FileStatus::Event FileStatus::Newest() const {
    for (auto it = events_.rbegin(); it != events_.rend(); ++it) {
        if (!PartOf(*this, *it)->isEmpty()) return *it;
    }
    return Event::Read;
}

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
    if (fits()) return shown.Text();
    const Event newest = Newest();

    // The older facts give way: the read time, then the notes, oldest first (a note that no
    // step of the player's set counts as older than all).
    std::vector<Event> older;
    if (newest != Event::Read) older.push_back(Event::Read);
    for (const Event note : {Event::Unchanged, Event::Exported, Event::Filter, Event::Sort}) {
        if (std::find(events_.begin(), events_.end(), note) == events_.end()) {
            older.push_back(note);
        }
    }
    for (const Event event : events_) {
        if (event != Event::Read && event != Event::Failure) older.push_back(event);
    }
    for (const Event event : older) {
        if (event == newest) continue;
        PartOf(shown, event)->clear();
        if (fits()) return shown.Text();
    }
    // The warnings take their short forms; their whole texts stay in the tooltip.
    if (!shown.skipped.isEmpty() && !skippedShort.isEmpty()) {
        shown.skipped = skippedShort;
        if (fits()) return shown.Text();
    }
    if (newest != Event::Failure && !shown.failure.isEmpty() && !failureShort.isEmpty()) {
        shown.failure = failureShort;
        if (fits()) return shown.Text();
    }
    // The name takes the room the other parts leave, and keeps its start and its end.
    const auto fitName = [&] {
        if (name.isEmpty()) return;
        shown.name = name;
        const int others =
            metrics.horizontalAdvance(shown.Text()) - metrics.horizontalAdvance(name);
        shown.name = metrics.elidedText(name, Qt::ElideMiddle, room - others);
        if (shown.name.isEmpty()) shown.name = QString(QChar(0x2026));
    };
    fitName();
    if (fits()) return shown.Text();
    // Then the newest event's own shorter form, where it has one.
    if (newest == Event::Exported && !exportedShort.isEmpty()) {
        shown.exported = exportedShort;
    } else if (newest == Event::Failure && !failureCompact.isEmpty()) {
        shown.failure = failureCompact;
    }
    fitName();
    if (fits() || newest == Event::Read) return shown.Text();
    // Last, the table's name (the tooltip keeps it).
    shown.name.clear();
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
    if (fontMetrics().horizontalAdvance(text()) <= Room()) return text();
    return fontMetrics().elidedText(status_.Fitted(fontMetrics(), Room()), Qt::ElideRight, Room());
}

void StatusPanel::paintEvent(QPaintEvent* event) {
    painted_ = ShownText();
    if (painted_ == text()) {
        QLabel::paintEvent(event);  // it fits: drawn as any label
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, room, static_cast<int>(alignment()), palette(), isEnabled(),
                          painted_, foregroundRole());
}

}  // namespace tovix::app

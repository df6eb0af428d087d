// SPDX-License-Identifier: GPL-3.0-or-later
#include "statuspanel.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QStatusBar>
#include <QStringList>
#include <QStyle>
#include <QTime>
#include <algorithm>

#include "app/qtservices.h"
#include "view/textcodec.h"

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

namespace {

// The time of day a step happened, as the status bar gives it.
QString Now() {
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
}

}  // namespace

WindowStatus::WindowStatus(QStatusBar& bar) {
    progressPanel_ = new QLabel(&bar);
    progressPanel_->setObjectName(QStringLiteral("StatusPanel0"));
    progressPanel_->setFixedWidth(200);
    panel_ = new StatusPanel(&bar);
    panel_->setObjectName(QStringLiteral("StatusPanel1"));
    // Takes the room there is and never widens the window; a long text ends in "…" there.
    panel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bar.setObjectName(QStringLiteral("StatusBar"));
    bar.setSizeGripEnabled(true);
    bar.addWidget(progressPanel_);
    bar.addWidget(panel_, 1);
}

void WindowStatus::SetProgress(std::string_view text) {
    pendingProgress_.assign(text);
    progressPending_ = true;
}

bool WindowStatus::ShowPendingProgress() {
    if (!progressPending_) return false;
    progressPending_ = false;
    progressPanel_->setText(view::DecodeSystemText(pendingProgress_));
    return true;
}

void WindowStatus::SetProgressText(const QString& text) {
    progressPanel_->setText(text);
}

QString WindowStatus::ProgressText() const {
    return progressPanel_->text();
}

void WindowStatus::Read(const std::string& path, std::size_t skipped,
                        const save::TextEnd& textEnd) {
    const QString fileName = QFileInfo(QtPath(path)).fileName();
    status_.failure.clear();
    status_.name = fileName;
    status_.read = tr("read %1").arg(Now());
    status_.unchanged.clear();
    status_.exported.clear();
    status_.Happened(FileStatus::Event::Read);
    // A save not in the expected order lost countries on the way: that comes first. So did a
    // save cut short, or one whose text a NUL ended early. Where room is short, each is
    // shortened to the part before its first ": " (the count, the fault).
    QStringList warnings;
    QStringList shortWarnings;
    if (skipped > 0) {
        warnings << LocalString(save::SkippedCountriesWarning(skipped));
        shortWarnings << warnings.back().section(QStringLiteral(": "), 0, 0);
    }
    for (const std::string& warning : save::TextEndWarnings(textEnd)) {
        const QString text = LocalString(warning);
        warnings << fileName + QStringLiteral(": ") + text;
        shortWarnings << fileName + QStringLiteral(": ") + text.section(QStringLiteral(": "), 0, 0);
    }
    status_.skipped = warnings.join(QStringLiteral("; "));
    status_.skippedShort = shortWarnings.join(QStringLiteral("; "));
    Show();
}

void WindowStatus::Unchanged() {
    if (status_.name.isEmpty()) return;
    status_.failure.clear();
    status_.unchanged = tr("unchanged at %1").arg(Now());
    status_.Happened(FileStatus::Event::Unchanged);
    Show();
}

void WindowStatus::ReadFailed(const std::string& path) {
    const QString name = QFileInfo(QtPath(path)).fileName();
    const QString now = Now();
    status_.failure = tr("%1 could not be read at %2").arg(name, now);
    status_.failureCompact = tr("%1 not read at %2").arg(name, now);
    status_.failureShort = tr("%1 not read").arg(name);
    status_.Happened(FileStatus::Event::Failure);
    Show();
}

void WindowStatus::Exported(Export what, const QString& target) {
    const QString exported = what == Export::History ? tr("history exported") : tr("exported");
    const QString now = Now();
    status_.exported = tr("%1 to %2 at %3").arg(exported, QFileInfo(target).fileName(), now);
    status_.exportedShort = tr("%1 at %2").arg(exported, now);
    status_.Happened(FileStatus::Event::Exported);
    Show();
}

void WindowStatus::Filled(bool filtered, int shown, int all, const QString& sortedBy) {
    status_.filter = filtered ? tr("%1 of %2 shown").arg(shown).arg(all) : QString();
    // A sort by change looks like no order of the column's figures: the status bar says it.
    status_.sort = sortedBy.isEmpty() ? QString() : tr("sorted by change in %1").arg(sortedBy);
    Show();
}

void WindowStatus::Happened(FileStatus::Event event) {
    status_.Happened(event);
}

void WindowStatus::Show() {
    panel_->SetStatus(status_);
}

}  // namespace tovix::app

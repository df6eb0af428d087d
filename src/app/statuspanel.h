// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QLabel>
#include <QString>
#include <string>
#include <string_view>
#include <vector>

#include "save/scanner.h"

class QFontMetrics;
class QStatusBar;

namespace tovix::app {

// What the status bar says of the save beside the progress panel, part by part. An empty part
// is left out. The parts that the player's own steps set are events; the newest of them is what
// the player just caused, and it stays on screen whole.
struct FileStatus {
    enum class Event { Read, Unchanged, Exported, Filter, Sort, Failure };

    QString failure;         // "notes.eug could not be read at 14:05:10"
    QString failureCompact;  // "notes.eug not read at 14:05:10"
    QString failureShort;    // "notes.eug not read"
    QString skipped;         // the warning that country blocks were skipped
    QString skippedShort;    // "2 country blocks skipped"
    QString name;            // the file name of the save the table shows
    QString read;            // "read 14:02:33"
    QString unchanged;       // "unchanged at 14:03:10"
    QString exported;        // "exported to sample.csv at 14:04:00"
    QString exportedShort;   // "exported at 14:04:00"
    QString filter;          // "6 of 40 shown"
    QString sort;            // "sorted by change in Treasury"

    // `event` has just happened: its part is the newest.
    void Happened(Event event);
    // The newest event whose part is not empty; Read when there is none.
    Event Newest() const;

    // The whole text: "notes.eug could not be read at 14:05:10; the table is sample.eug, read
    // 14:02:33, unchanged at 14:03:10; 6 of 40 shown".
    QString Text() const;
    // The text as it fits in `room` pixels. The newest event stays whole; where the whole text
    // does not fit, the others give way, first to last: the read time, then the older notes,
    // oldest first; then the warnings (skipped countries, a failure that is not the newest)
    // take their short forms, and the file name is shortened in its middle. Should the newest
    // event still not fit, it takes its shorter form where it has one ("exported at 14:04:00",
    // "notes.eug not read at 14:05:10"), and then the table's name gives way. What is then still
    // too long is cut at its end where it is drawn.
    QString Fitted(const QFontMetrics& metrics, int room) const;

private:
    std::vector<Event> events_;  // oldest first
};

// A status bar panel that shows a FileStatus: whole where it fits, its parts giving way where
// it does not. The whole text stays its text() and its tooltip.
class StatusPanel : public QLabel {
public:
    using QLabel::QLabel;

    void SetStatus(const FileStatus& status);
    const FileStatus& Status() const { return status_; }
    // The text as the panel shows it in its present width.
    QString ShownText() const;
    // The text the panel drew when it was last painted.
    const QString& PaintedText() const { return painted_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int Room() const;

    FileStatus status_;
    QString painted_;
};

// What the main window's status bar says: the progress panel, with the scan's latest text, and
// the panel of the save, told each step of the window's commands as it happens.
class WindowStatus {
    Q_DECLARE_TR_FUNCTIONS(WindowStatus)

public:
    // Adds the two panels to `bar`.
    explicit WindowStatus(QStatusBar& bar);
    WindowStatus(const WindowStatus&) = delete;
    WindowStatus& operator=(const WindowStatus&) = delete;

    // The progress panel. The scan sets two texts per country, and the panel is painted only when
    // events run: SetProgress keeps the latest text, and ShowPendingProgress puts it on the panel
    // (then, or when the step ends); it tells whether there was one.
    void SetProgress(std::string_view text);
    bool ShowPendingProgress();
    void SetProgressText(const QString& text);
    QString ProgressText() const;

    // The save's panel. A table was built from the save at `path` (as the core names it); the
    // warnings of countries the scan skipped and of where its text ended come with it.
    void Read(const std::string& path, std::size_t skipped, const save::TextEnd& textEnd);
    // A refresh found the save unchanged; said only once a table is shown.
    void Unchanged();
    // The save at `path` could not be read; the table shown stays named.
    void ReadFailed(const std::string& path);
    // The table or the history was exported to `target`.
    enum class Export { Table, History };
    void Exported(Export what, const QString& target);
    // The table was filled: `shown` of `all` rows while a filter is active, and `sortedBy`, the
    // header of the column whose change orders the rows, or empty.
    void Filled(bool filtered, int shown, int all, const QString& sortedBy);
    // The player's step `event` (a filter typed, a sort chosen) has just happened.
    void Happened(FileStatus::Event event);

    const FileStatus& Status() const { return status_; }
    QString FileText() const { return panel_->text(); }
    QString ShownFileText() const { return panel_->ShownText(); }

private:
    void Show();

    QLabel* progressPanel_ = nullptr;
    StatusPanel* panel_ = nullptr;
    FileStatus status_;
    std::string pendingProgress_;  // the latest progress text, not yet on the panel
    bool progressPending_ = false;
};

}  // namespace tovix::app

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>
#include <QString>

class QFontMetrics;

namespace tovix::app {

// What the status bar says of the save beside the progress panel, part by part. An empty part
// is left out.
struct FileStatus {
    QString failure;    // "notes.eug could not be read at 14:05:10"
    QString skipped;    // the warning that country blocks were skipped
    QString name;       // the file name of the save the table shows
    QString read;       // "read 14:02:33"
    QString unchanged;  // "unchanged at 14:03:10"
    QString exported;   // "exported to sample.csv at 14:04:00"
    QString filter;     // "6 of 40 shown"
    QString sort;       // "sorted by change in Treasury"

    // The whole text: "notes.eug could not be read at 14:05:10; the table is sample.eug, read
    // 14:02:33, unchanged at 14:03:10; 6 of 40 shown".
    QString Text() const;
    // The text as it fits in `room` pixels: when it does not fit whole, parts give way, first
    // to last: the export note, "unchanged at …", the sort note, the filter count, the read time;
    // then the file name is shortened in its middle. The failure note and the warning never give
    // way (what still does not fit is cut at the end where it is drawn).
    QString Fitted(const QFontMetrics& metrics, int room) const;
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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int Room() const;

    FileStatus status_;
};

}  // namespace tovix::app

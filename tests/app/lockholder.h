// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <string>

namespace tovix::app {

// The settings lock as another program holds it (tovix_holdlock, through Qt's own lock files),
// until let go or ended.
class LockHolder {
public:
    explicit LockHolder(const QString& lockFile) {
        holder_.start(QStringLiteral(TOVIX_HOLDLOCK), {lockFile});
        holder_.waitForReadyRead(30000);
        said_ = holder_.readLine().trimmed().toStdString();
    }
    ~LockHolder() {
        if (holder_.state() != QProcess::NotRunning) Release();
    }
    // What it said: "locked" once it holds the lock.
    const std::string& Said() const { return said_; }
    qint64 Pid() const { return holder_.processId(); }
    // Lets go of the lock, and ends.
    void Release() {
        holder_.closeWriteChannel();
        holder_.waitForFinished(30000);
    }
    // Ends at once, leaving the lock file behind (a program that crashed).
    void Kill() {
        holder_.kill();
        holder_.waitForFinished(30000);
    }

private:
    QProcess holder_;
    std::string said_;
};

}  // namespace tovix::app

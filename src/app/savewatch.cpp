// SPDX-License-Identifier: GPL-3.0-or-later
#include "savewatch.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QStringList>

#include "app/qtservices.h"

namespace tovix::app {

SaveWatch::SaveWatch(QObject* parent) : QObject(parent) {
    lookTimer_.setTimerType(Qt::CoarseTimer);
    connect(&lookTimer_, &QTimer::timeout, this, [this] { Look(false); });
    quietTimer_.setSingleShot(true);
    connect(&quietTimer_, &QTimer::timeout, this, [this] { Look(false); });
}

SaveWatch::~SaveWatch() = default;

void SaveWatch::Watch(const std::string& path) {
    Stop();
    path_ = path;
    seen_ = save::LookAtFile(path_);
    known_ = seen_;
    told_.reset();
    seenSince_ = timing_.now();
#ifndef _WIN32
    system_ = new QFileSystemWatcher(this);
    // An event may mean that what the system watches is gone: it is taken again at each.
    connect(system_, &QFileSystemWatcher::fileChanged, this, [this] { Look(true); });
    connect(system_, &QFileSystemWatcher::directoryChanged, this, [this] { Look(true); });
    WatchAgain();
#endif
    lookTimer_.start(timing_.lookEvery);
}

void SaveWatch::Stop() {
    lookTimer_.stop();
    quietTimer_.stop();
    delete system_;
    system_ = nullptr;
    path_.clear();
    seen_.reset();
    known_.reset();
    told_.reset();
}

void SaveWatch::Known(const std::optional<save::FileState>& state) {
    if (!Watching() || state == told_) return;
    told_ = state;
    known_ = state;
    quietTimer_.start(0);  // a look from the event queue: Changed never comes from inside this call
}

void SaveWatch::WatchAgain() {
    if (!system_) return;
    // A watch follows the folder or file it was taken on, also when that is renamed, replaced
    // or deleted: it is dropped and taken anew on what the path names now.
    const QStringList held = system_->files() + system_->directories();
    if (!held.isEmpty()) system_->removePaths(held);
    const QFileInfo save(QtPath(path_));
    system_->addPath(save.absolutePath());  // refused while the folder is missing
    if (save.exists()) system_->addPath(save.absoluteFilePath());
}

void SaveWatch::Look(bool event) {
    if (!Watching()) return;
    const auto now = timing_.now();
    const std::optional<save::FileState> state = save::LookAtFile(path_);
    if (state != seen_) {
        seen_ = state;
        seenSince_ = now;
        event = true;  // a new file, or a folder put in place of the old one, is watched anew
    }
    if (event) WatchAgain();
    if (seen_ == known_) {
        quietTimer_.stop();
        return;
    }
    const auto alone = now - seenSince_;
    if (alone < timing_.leftAloneFor) {
        quietTimer_.start(
            std::chrono::ceil<std::chrono::milliseconds>(timing_.leftAloneFor - alone));
        return;
    }
    quietTimer_.stop();
    known_ = seen_;
    emit Changed();
}

}  // namespace tovix::app

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "save/filestate.h"

class QFileSystemWatcher;

namespace tovix::app {

// Follows the save on disk while the table shows it, so that a save the game writes while the
// player looks at it (or at the game, Tovix beside it on another screen) refreshes the table
// without a click. It says so (Changed) once the save differs from the version it last knew
// and has then been left alone for kLeftAloneFor, so that a game that pauses between bursts
// of writing gives one refresh, not one per burst.
//
// Two sources tell it that the save may have changed: the system's watch on the save's folder
// and on the save (taken again after every event, since a game may replace the save by a new
// file of the same name), and a look at the save's state every kLookEvery whatever the system
// says (a watch on a network drive or FUSE never fires for changes made elsewhere). Either
// only looks at the file's state; nothing else runs while the save does not change. On Windows
// the system's watch would hold the folder open, and an open folder cannot be renamed or
// deleted with the folders above it: there the look every kLookEvery does it alone.
class SaveWatch final : public QObject {
    Q_OBJECT

public:
    // How long the save must stay as it is before it counts as saved.
    static constexpr std::chrono::milliseconds kLeftAloneFor{1000};
    // How often the save's state is looked at whatever the system's watch says.
    static constexpr std::chrono::milliseconds kLookEvery{2000};

    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    struct Timing {
        std::chrono::milliseconds leftAloneFor = kLeftAloneFor;
        std::chrono::milliseconds lookEvery = kLookEvery;
        Clock now = std::chrono::steady_clock::now;  // what "left alone" is measured by
    };

    explicit SaveWatch(QObject* parent = nullptr);
    ~SaveWatch() override;

    // Tests make the time their own; takes effect at the next Watch.
    void SetTiming(Timing timing) { timing_ = std::move(timing); }

    // Follows the save at `path` (a path as the core takes it) from now on: only changes after
    // this moment count.
    void Watch(const std::string& path);
    // Follows nothing any more.
    void Stop();
    bool Watching() const { return !path_.empty(); }
    const std::string& Path() const { return path_; }
    // The version of the save that the table now shows (after a read of it). A save that
    // differs from it counts as changed, also when it changed before this call; the same
    // version told again changes nothing, so that a read that failed does not lead to another
    // one while the save stays as it is.
    void Known(const std::optional<save::FileState>& state);

signals:
    // The save differs from the version known and has been left alone for kLeftAloneFor. Its
    // version now counts as known, so that the next Changed needs another change.
    void Changed();

private:
    // Looks at the save's state; `event`: the system said that something changed.
    void Look(bool event);
    // Takes the system's watch on the save's folder and on the save again.
    void WatchAgain();

    Timing timing_;
    std::string path_;
    QFileSystemWatcher* system_ = nullptr;  // none on Windows
    QTimer lookTimer_;
    QTimer quietTimer_;
    std::optional<save::FileState> seen_;   // the state at the last look
    std::optional<save::FileState> known_;  // the version handed on last, or read
    std::optional<save::FileState> told_;   // the last one given to Known
    std::chrono::steady_clock::time_point seenSince_;
};

}  // namespace tovix::app

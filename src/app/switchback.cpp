// SPDX-License-Identifier: GPL-3.0-or-later
#include "switchback.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>

#include "save/winapi.h"

namespace tovix::app {

// The system's own word on the program as a whole becoming active or inactive, where it has one.
class SwitchBack::SystemMessages final : public QAbstractNativeEventFilter {
public:
    explicit SystemMessages(SwitchBack& owner) : owner_(owner) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~SystemMessages() override {
        if (QCoreApplication::instance()) {
            QCoreApplication::instance()->removeNativeEventFilter(this);
        }
    }
    SystemMessages(const SystemMessages&) = delete;
    SystemMessages& operator=(const SystemMessages&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
#ifdef _WIN32
        // Sent to each of the program's top-level windows when a window of another program
        // gave (wParam TRUE) or took the activation; never when it moves between our own.
        if (eventType == "windows_generic_MSG") {
            const MSG* msg = static_cast<const MSG*>(message);
            if (msg->message == WM_ACTIVATEAPP) owner_.FromSystem(msg->wParam != FALSE);
        }
#else
        (void)eventType;
        (void)message;
#endif
        return false;
    }

private:
    SwitchBack& owner_;
};

SwitchBack::SwitchBack(QObject* parent)
    : QObject(parent), active_(QGuiApplication::applicationState() == Qt::ApplicationActive) {
#ifdef _WIN32
    // Elsewhere the system has no such word, and every native event would pass the filter for
    // nothing.
    systemMessages_ = std::make_unique<SystemMessages>(*this);
#endif
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &SwitchBack::FromQt);
}

SwitchBack::~SwitchBack() = default;

SwitchBack::OwnWindow::OwnWindow(SwitchBack& owner) : owner_(owner) {
    ++owner_.ownWindows_;
}

SwitchBack::OwnWindow::~OwnWindow() {
    if (--owner_.ownWindows_ == 0) {
        QMetaObject::invokeMethod(&owner_, &SwitchBack::OwnWindowsClosed, Qt::QueuedConnection);
    }
}

void SwitchBack::FromQt(Qt::ApplicationState state) {
    if (systemSpeaks_) return;
    Change(state == Qt::ApplicationActive);
}

void SwitchBack::FromSystem(bool active) {
    systemSpeaks_ = true;
    Change(active);
}

void SwitchBack::Change(bool active) {
    if (active == active_) return;  // the system tells each top-level window
    active_ = active;
    if (!active) {
        leftForOwnWindow_ = ownWindows_ > 0;
        return;
    }
    if (leftForOwnWindow_) {
        leftForOwnWindow_ = false;
        return;
    }
    QMetaObject::invokeMethod(this, &SwitchBack::SwitchedBack, Qt::QueuedConnection);
}

}  // namespace tovix::app

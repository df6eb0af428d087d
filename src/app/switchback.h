// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <memory>

#include "app/prompts.h"

namespace tovix::app {

// Tells the player switching back to Tovix from another program apart from Tovix's own windows
// (its dialogs and message boxes) taking the activation and giving it back.
//
// The program counts as left when it loses the activation while none of its own windows is up,
// and SwitchedBack is emitted when it gets the activation back after that. Losing it while one
// of its own windows is up is the window's doing (a file dialog of the system's own is no Qt
// window, so Qt takes the program for inactive while it is open), and getting it back then is
// no switching back. On Windows the system itself says when another program's window took or
// gave back the activation (WM_ACTIVATEAPP); once it has spoken, that is what counts there.
class SwitchBack final : public QObject {
    Q_OBJECT

public:
    explicit SwitchBack(QObject* parent = nullptr);
    ~SwitchBack() override;

    // One of the program's own windows is up while the returned guard lives.
    class OwnWindow {
    public:
        explicit OwnWindow(SwitchBack& owner);
        ~OwnWindow();
        OwnWindow(const OwnWindow&) = delete;
        OwnWindow& operator=(const OwnWindow&) = delete;

    private:
        SwitchBack& owner_;
    };

    // Whether the program is the active one, as far as the player is concerned.
    bool Active() const { return active_; }
    // Whether one of the program's own windows is up.
    bool OwnWindowUp() const { return ownWindows_ > 0; }

signals:
    // The last of the program's own windows that were up has gone; emitted from the event
    // queue.
    void OwnWindowsClosed();
    // The program became active again after the player had left it; emitted from the event
    // queue, once the activation has been handled.
    void SwitchedBack();

private:
    class SystemMessages;

    void FromQt(Qt::ApplicationState state);
    void FromSystem(bool active);
    void Change(bool active);

    int ownWindows_ = 0;
    bool active_ = false;
    bool leftForOwnWindow_ = false;
    bool systemSpeaks_ = false;
    std::unique_ptr<SystemMessages> systemMessages_;
};

// Prompts whose every window counts as one of the program's own while it is up.
class OwnWindowPrompts final : public Prompts {
public:
    OwnWindowPrompts(Prompts& prompts, SwitchBack& switchBack)
        : prompts_(prompts), switchBack_(switchBack) {}

    std::optional<QString> AskOpenFile(const OpenFileRequest& request) override {
        const SwitchBack::OwnWindow up(switchBack_);
        return prompts_.AskOpenFile(request);
    }
    QStringList AskOpenFiles(const OpenFileRequest& request) override {
        const SwitchBack::OwnWindow up(switchBack_);
        return prompts_.AskOpenFiles(request);
    }
    std::optional<SaveFileAnswer> AskSaveFile(const SaveFileRequest& request) override {
        const SwitchBack::OwnWindow up(switchBack_);
        return prompts_.AskSaveFile(request);
    }
    void ShowMessage(const QString& text) override {
        const SwitchBack::OwnWindow up(switchBack_);
        prompts_.ShowMessage(text);
    }
    void ShowError(const QString& text) override {
        const SwitchBack::OwnWindow up(switchBack_);
        prompts_.ShowError(text);
    }
    void ShowWarning(const QString& text) override {
        const SwitchBack::OwnWindow up(switchBack_);
        prompts_.ShowWarning(text);
    }
    QWidget* Parent() const override { return prompts_.Parent(); }
    void SetParent(QWidget* parent) override { prompts_.SetParent(parent); }

private:
    Prompts& prompts_;
    SwitchBack& switchBack_;
};

}  // namespace tovix::app

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "app/prompts.h"

namespace tovix::app {

// Prompts that hold their boxes back while they are told to: a refresh that the game's save
// started while the player is in another program (a full-screen game) must not put a box in
// front of it. The held boxes wait until the program shows or drops them; the dialogs that ask
// for a file always pass.
class HeldPrompts final : public Prompts {
public:
    explicit HeldPrompts(Prompts& prompts) : prompts_(prompts) {}

    // Boxes are held while `holds` is set and says so (asked at each box); nullptr: never.
    void HoldWhile(std::function<bool()> holds) { holds_ = std::move(holds); }
    bool Holds() const { return holds_ && holds_(); }
    bool HasHeld() const { return !held_.empty(); }
    // Shows the held boxes in the order they came, and forgets them.
    void ShowHeld();
    // Forgets the held boxes: what they said is out of date.
    void DropHeld() { held_.clear(); }

    std::optional<QString> AskOpenFile(const OpenFileRequest& request) override {
        return prompts_.AskOpenFile(request);
    }
    QStringList AskOpenFiles(const OpenFileRequest& request) override {
        return prompts_.AskOpenFiles(request);
    }
    std::optional<SaveFileAnswer> AskSaveFile(const SaveFileRequest& request) override {
        return prompts_.AskSaveFile(request);
    }
    void ShowMessage(const QString& text) override { Show(&Prompts::ShowMessage, text); }
    void ShowError(const QString& text) override { Show(&Prompts::ShowError, text); }
    void ShowWarning(const QString& text) override { Show(&Prompts::ShowWarning, text); }
    QWidget* Parent() const override { return prompts_.Parent(); }
    void SetParent(QWidget* parent) override { prompts_.SetParent(parent); }

private:
    using Box = void (Prompts::*)(const QString&);
    void Show(Box box, const QString& text);

    Prompts& prompts_;
    std::function<bool()> holds_;
    std::vector<std::pair<Box, QString>> held_;
};

}  // namespace tovix::app

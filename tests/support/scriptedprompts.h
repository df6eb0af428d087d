// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "app/prompts.h"

namespace tovix::testing {

// Prompts that answer from a script and record what the program showed, so that no test (nor
// benchmark, nor screenshot) ever waits on a modal window.
class ScriptedPrompts final : public app::Prompts {
public:
    std::optional<QString> AskOpenFile(const app::OpenFileRequest& request) override {
        requests.push_back(request);
        parents.push_back(parent);
        if (onAsk) onAsk();
        if (answers.empty()) return std::nullopt;
        const QString answer = answers.front();
        answers.pop_front();
        if (answer.isNull()) return std::nullopt;
        return answer;
    }
    QStringList AskOpenFiles(const app::OpenFileRequest& request) override {
        requests.push_back(request);
        parents.push_back(parent);
        if (onAsk) onAsk();
        if (filesAnswers.empty()) return {};
        const QStringList answer = filesAnswers.front();
        filesAnswers.pop_front();
        return answer;
    }
    std::optional<app::SaveFileAnswer> AskSaveFile(const app::SaveFileRequest& request) override {
        saveRequests.push_back(request);
        parents.push_back(parent);
        if (onAsk) onAsk();
        if (saveAnswers.empty()) return std::nullopt;
        const std::optional<app::SaveFileAnswer> answer = saveAnswers.front();
        saveAnswers.pop_front();
        return answer;
    }
    void ShowMessage(const QString& text) override {
        messages << text;
        parents.push_back(parent);
        if (onShow) onShow();
    }
    void ShowError(const QString& text) override {
        errors << text;
        parents.push_back(parent);
        if (onShow) onShow();
    }
    void ShowWarning(const QString& text) override {
        warnings << text;
        parents.push_back(parent);
        if (onShow) onShow();
    }
    QWidget* Parent() const override { return parent; }
    void SetParent(QWidget* window) override { parent = window; }

    std::deque<QString> answers;           // the open dialog's answers; a null text cancels
    std::deque<QStringList> filesAnswers;  // the dialog for several files; none cancels
    std::vector<app::OpenFileRequest> requests;
    std::deque<std::optional<app::SaveFileAnswer>> saveAnswers;  // the save dialog's; none cancels
    std::vector<app::SaveFileRequest> saveRequests;
    QStringList messages;
    QStringList errors;
    QStringList warnings;
    std::function<void()> onShow;   // runs while a box "is open"
    std::function<void()> onAsk;    // runs while a file dialog "is open"
    QWidget* parent = nullptr;      // the window the dialogs and boxes stand over
    std::vector<QWidget*> parents;  // each dialog's and box's, in the order shown
};

}  // namespace tovix::testing

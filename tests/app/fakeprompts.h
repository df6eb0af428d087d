#pragma once

#include <QStringList>
#include <deque>
#include <functional>
#include <optional>

#include "app/prompts.h"

namespace tovix::testing {

// Prompts that answer from a script and record what the program showed.
class FakePrompts final : public app::Prompts {
public:
    std::optional<QString> AskOpenFile(const app::OpenFileRequest& request) override {
        requests.push_back(request);
        if (answers.empty()) return std::nullopt;
        std::optional<QString> answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void ShowMessage(const QString& text) override {
        messages << text;
        if (onShow) onShow();
    }
    void ShowError(const QString& text) override {
        errors << text;
        if (onShow) onShow();
    }

    std::deque<std::optional<QString>> answers;  // nullopt: the user cancels
    std::vector<app::OpenFileRequest> requests;
    QStringList messages;
    QStringList errors;
    std::function<void()> onShow;  // runs while a box "is open"
};

}  // namespace tovix::testing

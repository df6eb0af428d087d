// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace tovix::app {

// What the open command asks of a file dialog.
struct OpenFileRequest {
    QString title;
    QStringList filters;    // "Name (*.ext)" entries, the first selected at first
    QString directory;      // where the dialog starts; empty: the current folder
    QString defaultSuffix;  // appended to a name typed without an extension
};

// What the export command asks of a file dialog for a file to write.
struct SaveFileRequest {
    QString title;
    QStringList filters;  // "Name (*.ext)" entries, the first selected at first
    QString directory;    // the folder the dialog starts in
    QString fileName;     // the name it suggests there
    QString refused;      // a file the dialog does not accept (the save), in any spelling
};

// The file the user chose to write, and the filter selected when they confirmed.
struct SaveFileAnswer {
    QString path;
    QString filter;
};

// The modal windows the program shows. The viewer uses QtPrompts; tests script their own, so no
// test ever waits on a modal window.
class Prompts {
public:
    virtual ~Prompts() = default;
    // The full path of an existing file the user chose, or nothing when cancelled.
    virtual std::optional<QString> AskOpenFile(const OpenFileRequest& request) = 0;
    // The full paths of the existing files the user chose, in the order given; none when
    // cancelled.
    virtual QStringList AskOpenFiles(const OpenFileRequest& request) = 0;
    // The full path of a file to write that the user chose (confirming the replacement of an
    // existing one), or nothing when cancelled.
    virtual std::optional<SaveFileAnswer> AskSaveFile(const SaveFileRequest& request) = 0;
    // The plain message box: a fixed text, no icon, one OK button.
    virtual void ShowMessage(const QString& text) = 0;
    // The error box: the error's text, the stop icon, one OK button.
    virtual void ShowError(const QString& text) = 0;
    // The warning box: what went wrong in part of a piece of work, the warning icon, one OK
    // button.
    virtual void ShowWarning(const QString& text) = 0;
    // The window the dialogs and boxes stand over, as its children; nullptr: none.
    virtual QWidget* Parent() const = 0;
    virtual void SetParent(QWidget* parent) = 0;
};

// The prompts stand over `window` while this lives, and then over the window they stood over.
class PromptsOver {
public:
    PromptsOver(Prompts& prompts, QWidget* window) : prompts_(prompts), before_(prompts.Parent()) {
        prompts_.SetParent(window);
    }
    ~PromptsOver() { prompts_.SetParent(before_); }
    PromptsOver(const PromptsOver&) = delete;
    PromptsOver& operator=(const PromptsOver&) = delete;

private:
    Prompts& prompts_;
    QWidget* before_;
};

class QtPrompts final : public Prompts {
public:
    explicit QtPrompts(QWidget* parent = nullptr);

    std::optional<QString> AskOpenFile(const OpenFileRequest& request) override;
    QStringList AskOpenFiles(const OpenFileRequest& request) override;
    std::optional<SaveFileAnswer> AskSaveFile(const SaveFileRequest& request) override;
    void ShowMessage(const QString& text) override;
    void ShowError(const QString& text) override;
    void ShowWarning(const QString& text) override;
    QWidget* Parent() const override { return parent_; }
    void SetParent(QWidget* parent) override { parent_ = parent; }

private:
    // The files chosen in an open dialog for one file or for several; none when cancelled.
    QStringList AskExisting(const OpenFileRequest& request, bool several);
    // A box with one OK button and the icon (a QMessageBox::Icon).
    void ShowBox(int icon, const QString& text);

    QWidget* parent_;
    QString selectedFilter_;  // the filter last confirmed in this run
};

// The caption of every message and error box, and the window's title.
QString ApplicationTitle();

}  // namespace tovix::app

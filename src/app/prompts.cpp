// SPDX-License-Identifier: GPL-3.0-or-later
#include "prompts.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QSpacerItem>
#include <memory>

#include "app/qtservices.h"
#include "save/error.h"
#include "save/writefile.h"
#include "version.h"

namespace tovix::app {

namespace {

// The file dialog keeps its history and looks in the toolkit's own settings ("QtProject") and
// writes them whenever a dialog is destroyed. The program stores nothing but the path of the
// last save, so those settings are pointed at a folder that cannot exist (below a device file):
// they read as empty and are never written. The program's own store names its format (INI) and
// its file, and is not affected. On Windows they are registry values, which no path redirects:
// there the dialogs are never destroyed (DialogFor).
void KeepToolkitSettingsUnstored() {
#ifndef _WIN32
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QStringLiteral("/dev/null/no-settings"));
#endif
}

// The file dialog of one question, a child of `parent` while it is asked. Elsewhere it is made
// for the question and destroyed after it. On Windows, where a destroyed dialog writes the
// toolkit's settings to the registry (shared by every Qt program), one dialog of each kind is made
// once and kept for the program's life, without a parent between questions so that no window
// takes it along when it goes; the system takes it back when the program ends, without running
// its destructor.
template <class Dialog>
class DialogFor {
public:
    explicit DialogFor(QWidget* parent) {
#ifdef _WIN32
        static Dialog* const kept = new Dialog(nullptr);
        dialog_ = kept;
        dialog_->setParent(parent, dialog_->windowFlags());
#else
        owned_ = std::make_unique<Dialog>(parent);
        dialog_ = owned_.get();
#endif
    }
    ~DialogFor() {
#ifdef _WIN32
        dialog_->setParent(nullptr, dialog_->windowFlags());
#endif
    }
    DialogFor(const DialogFor&) = delete;
    DialogFor& operator=(const DialogFor&) = delete;

    Dialog& operator*() const {
        return *dialog_;
    }

private:
    Dialog* dialog_ = nullptr;
    std::unique_ptr<Dialog> owned_;
};

// Makes a box wide enough for its caption in the title bar, beside the frame's icon and its
// buttons (some 150 pixels on Windows), so that a box with a short text does not show its
// caption cut ("Ulma… 1.03").
void MakeRoomForCaption(QMessageBox& box) {
    constexpr int kFrameRoom = 180;
    const int width = box.fontMetrics().horizontalAdvance(box.windowTitle()) + kFrameRoom;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
}

// The plain message box: a fixed text, no icon, one OK button, centred on the screen (not on the
// main window) once it has taken its final size as it is shown.
class CentredMessageBox final : public QMessageBox {
public:
    CentredMessageBox(const QString& text, QWidget* parent)
        : QMessageBox(QMessageBox::NoIcon, ApplicationTitle(), text, QMessageBox::Ok, parent) {
        setWindowModality(Qt::ApplicationModal);
        MakeRoomForCaption(*this);
    }

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        const QScreen* shown = parentWidget() ? parentWidget()->screen() : screen();
        if (!shown) return;
        QRect frame = frameGeometry();
        frame.moveCenter(shown->availableGeometry().center());
        move(frame.topLeft());
    }
};

}  // namespace

QString ApplicationTitle() {
    return QStringLiteral("Ulmar's Tovix ") + QLatin1String(kVersion);
}

QtPrompts::QtPrompts(QWidget* parent) : parent_(parent) {
    KeepToolkitSettingsUnstored();
}

QStringList QtPrompts::AskExisting(const OpenFileRequest& request, bool several) {
    const DialogFor<QFileDialog> asked(parent_);
    QFileDialog& dialog = *asked;
    dialog.setWindowTitle(request.title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The dialog refuses names of missing files.
    dialog.setFileMode(several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog.setNameFilters(request.filters);
    dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (!selectedFilter_.isEmpty()) dialog.selectNameFilter(selectedFilter_);
    if (!request.directory.isEmpty()) dialog.setDirectory(request.directory);

    if (dialog.exec() != QDialog::Accepted) return {};
    selectedFilter_ = dialog.selectedNameFilter();
    return dialog.selectedFiles();
}

std::optional<QString> QtPrompts::AskOpenFile(const OpenFileRequest& request) {
    const QStringList chosen = AskExisting(request, false);
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.constFirst();
}

QStringList QtPrompts::AskOpenFiles(const OpenFileRequest& request) {
    return AskExisting(request, true);
}

namespace {

// "csv" of "CSV file (*.csv)": the extension a name typed without one gets under that filter.
QString SuffixOf(const QString& filter) {
    const qsizetype star = filter.indexOf(QStringLiteral("(*."));
    if (star < 0) return {};
    const qsizetype end = filter.indexOf(QLatin1Char(')'), star);
    const QString suffix = filter.mid(star + 3, end < 0 ? -1 : end - star - 3);
    return suffix.contains(QLatin1Char('*')) || suffix.contains(QLatin1Char(' ')) ? QString()
                                                                                  : suffix;
}

// A file dialog that refuses one file, before it would ask whether to replace it: the player
// is told and chooses again. A name typed without an extension gets the chosen filter's.
class RefusingFileDialog final : public QFileDialog {
public:
    explicit RefusingFileDialog(QWidget* parent) : QFileDialog(parent) {
        connect(this, &QFileDialog::filterSelected, this,
                [this](const QString& filter) { setDefaultSuffix(SuffixOf(filter)); });
    }
    void SetRefused(QString refused) { refused_ = std::move(refused); }

    void accept() override {
        const QStringList files = selectedFiles();
        if (!refused_.isEmpty() && !files.isEmpty() &&
            save::SameFile(FileSystemPath(files.constFirst()), FileSystemPath(refused_))) {
            QMessageBox box(QMessageBox::Warning, ApplicationTitle(),
                            ErrorBoxString(save::ExportOverSaveError(CorePath(files.constFirst()))),
                            QMessageBox::Ok, this);
            box.exec();
            return;
        }
        QFileDialog::accept();
    }

private:
    QString refused_;
};

}  // namespace

std::optional<SaveFileAnswer> QtPrompts::AskSaveFile(const SaveFileRequest& request) {
    const DialogFor<RefusingFileDialog> asked(parent_);
    RefusingFileDialog& dialog = *asked;
    dialog.setWindowTitle(request.title);
    dialog.SetRefused(request.refused);
    dialog.setAcceptMode(QFileDialog::AcceptSave);  // asks before it replaces a file
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(request.filters);
    if (!request.filters.isEmpty()) dialog.setDefaultSuffix(SuffixOf(request.filters.front()));
    dialog.setWindowModality(Qt::ApplicationModal);
    // The folder and the name apart: the system's dialog (Windows) takes only a name from
    // selectFile, and would start in the folder a dialog last visited.
    if (!request.directory.isEmpty()) dialog.setDirectory(request.directory);
    if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return SaveFileAnswer{dialog.selectedFiles().constFirst(), dialog.selectedNameFilter()};
}

void QtPrompts::ShowMessage(const QString& text) {
    CentredMessageBox box(text, parent_);
    box.exec();
}

void QtPrompts::ShowError(const QString& text) {
    ShowBox(QMessageBox::Critical, text);
}

void QtPrompts::ShowWarning(const QString& text) {
    ShowBox(QMessageBox::Warning, text);
}

void QtPrompts::ShowBox(int icon, const QString& text) {
    QMessageBox box(static_cast<QMessageBox::Icon>(icon), ApplicationTitle(), text, QMessageBox::Ok,
                    parent_);
    box.setWindowModality(Qt::ApplicationModal);
    MakeRoomForCaption(box);
    box.exec();
}

}  // namespace tovix::app

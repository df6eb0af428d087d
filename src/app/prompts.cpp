#include "prompts.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>

namespace tovix::app {

namespace {

// The file dialog keeps its history and looks in the toolkit's own settings ("QtProject") and
// writes them whenever a dialog closes. The program stores nothing but the path of the last
// save, so those settings are pointed at a folder that cannot exist (below a device file): they
// read as empty and are never written. The program's own store names its format (INI) and its
// file, and is not affected.
void KeepToolkitSettingsUnstored() {
#ifndef _WIN32
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QStringLiteral("/dev/null/no-settings"));
#endif
}

}  // namespace

QString ApplicationTitle() {
    return QStringLiteral("Ulmar's Tovix 1.03");
}

QtPrompts::QtPrompts(QWidget* parent) : parent_(parent) {
    KeepToolkitSettingsUnstored();
}

std::optional<QString> QtPrompts::AskOpenFile(const OpenFileRequest& request) {
    QFileDialog dialog(parent_, request.title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);  // the dialog refuses names of missing files
    dialog.setNameFilters(request.filters);
    dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (!selectedFilter_.isEmpty()) dialog.selectNameFilter(selectedFilter_);
    if (!request.directory.isEmpty()) dialog.setDirectory(request.directory);

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    selectedFilter_ = dialog.selectedNameFilter();
    return dialog.selectedFiles().constFirst();
}

void QtPrompts::ShowMessage(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(), text, QMessageBox::Ok, parent_);
    box.setWindowModality(Qt::ApplicationModal);
    // Centred on the screen, not on the main window.
    box.adjustSize();
    const QScreen* screen = parent_ ? parent_->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame = box.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        box.move(frame.topLeft());
    }
    box.exec();
}

void QtPrompts::ShowError(const QString& text) {
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(), text, QMessageBox::Ok, parent_);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

}  // namespace tovix::app

#include "prompts.h"

#include <QFileDialog>
#include <QMessageBox>

namespace tovix::app {

QString ApplicationTitle() {
    return QStringLiteral("Ulmar's Tovix 1.03");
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

    // The initial name is a directory followed by a pattern; the pattern is what the filter
    // already shows, so only the directory is taken over.
    const QString& initial = request.initialFileName;
    const qsizetype cut = std::max(
        initial.lastIndexOf(QLatin1Char('/')),
        std::max(initial.lastIndexOf(QLatin1Char('\\')), initial.lastIndexOf(QLatin1Char(':'))));
    if (cut >= 0) dialog.setDirectory(initial.left(cut + 1));

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    selectedFilter_ = dialog.selectedNameFilter();
    return dialog.selectedFiles().constFirst();
}

void QtPrompts::ShowMessage(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(), text, QMessageBox::Ok, parent_);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void QtPrompts::ShowError(const QString& text) {
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(), text, QMessageBox::Ok, parent_);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

}  // namespace tovix::app

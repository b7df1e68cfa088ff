/*
 * Supplies the window's open and save dialogs as two callables that differ only in the mode they
 * hand to run_dialog, which fills a modal QFileDialog from the request and returns the chosen
 * path.
 */
#include "app/file_dialogs.h"

#include <QFileDialog>

namespace {

QString run_dialog(QWidget* parent, const FileDialogRequest& request, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent, request.title);
    dialog.setAcceptMode(mode);
    // AnyFile lets a save name a file that does not exist yet.
    dialog.setFileMode(
        mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilters(request.filters);
    // Empty request fields are skipped, leaving the dialog's own defaults.
    if (!request.default_suffix.isEmpty())
        dialog.setDefaultSuffix(request.default_suffix);
    if (!request.folder.isEmpty())
        dialog.setDirectory(request.folder);
    if (!request.proposed_name.isEmpty())
        dialog.selectFile(request.proposed_name);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

FileDialogs native_file_dialogs()
{
    return {
        [](QWidget* parent, const FileDialogRequest& request) {
            return run_dialog(parent, request, QFileDialog::AcceptOpen);
        },
        [](QWidget* parent, const FileDialogRequest& request) {
            return run_dialog(parent, request, QFileDialog::AcceptSave);
        },
    };
}

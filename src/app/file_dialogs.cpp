#include "app/file_dialogs.h"

#include <QFileDialog>
#include <QRegularExpression>

namespace {

void ask(QFileDialog& dialog, const FileDialogRequest& request, QFileDialog::AcceptMode mode)
{
    dialog.setAcceptMode(mode);
    dialog.setFileMode(
        mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilters(request.filters);
    if (!request.default_suffix.isEmpty())
        dialog.setDefaultSuffix(request.default_suffix);
    if (!request.folder.isEmpty())
        dialog.setDirectory(request.folder);
    if (!request.proposed_name.isEmpty())
        dialog.selectFile(request.proposed_name);
}

QString chosen_file(const QFileDialog& dialog)
{
    return dialog.selectedFiles().isEmpty() ? QString() : dialog.selectedFiles().constFirst();
}

QString run_open_dialog(QWidget* parent, const FileDialogRequest& request)
{
    QFileDialog dialog(parent, request.title);
    ask(dialog, request, QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return chosen_file(dialog);
}

SaveChoice run_save_dialog(QWidget* parent, const FileDialogRequest& request)
{
    QFileDialog dialog(parent, request.title);
    ask(dialog, request, QFileDialog::AcceptSave);
    // A name typed without a suffix gets the chosen filter's, so "firma" under the PNG filter is
    // saved as "firma.png".
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& f) {
        const QString suffix = suffix_of_filter(f);
        if (!suffix.isEmpty())
            dialog.setDefaultSuffix(suffix);
    });
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return { chosen_file(dialog), dialog.selectedNameFilter() };
}

} // namespace

QString suffix_of_filter(const QString& filter)
{
    static const QRegularExpression first_pattern(QStringLiteral("\\(\\*\\.([^ *?)]+)[ )]"));
    const QRegularExpressionMatch match = first_pattern.match(filter);
    return match.hasMatch() ? match.captured(1) : QString();
}

FileDialogs native_file_dialogs()
{
    return { run_open_dialog, run_save_dialog };
}

#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// What a file dialog is asked to show.
struct FileDialogRequest
{
    QString title;
    QStringList filters; // "Name (*.a *.b)", in order
    QString default_suffix; // save dialogs: added when the typed name has none
    QString folder; // where the dialog starts; empty for the system's choice
    QString proposed_name; // save dialogs: the file name offered
};

// What a save dialog came to: the chosen path, or an empty text when cancelled, and the filter it
// was chosen under, as the request words it.
struct SaveChoice
{
    QString path;
    QString filter;
};

// The open and save dialogs of the window. The open dialog returns the chosen path or an empty
// text when cancelled. In the save dialog the name's default suffix follows the filter chosen
// (".png" under "PNG transparent (*.png)"); a filter of every name keeps the one before. Tests put
// scripted ones in place of the native dialogs.
struct FileDialogs
{
    std::function<QString(QWidget* parent, const FileDialogRequest&)> open;
    std::function<SaveChoice(QWidget* parent, const FileDialogRequest&)> save;
};

// The suffix a filter's first pattern gives a name ("png" for "PNG transparent (*.png)"); empty
// for a filter of every name ("*.*", "*").
QString suffix_of_filter(const QString& filter);

FileDialogs native_file_dialogs();

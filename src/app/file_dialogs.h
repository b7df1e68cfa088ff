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

// The open and save dialogs of the window, each returning the chosen path or an empty text when
// cancelled. Tests put scripted ones in place of the native dialogs.
struct FileDialogs
{
    std::function<QString(QWidget* parent, const FileDialogRequest&)> open;
    std::function<QString(QWidget* parent, const FileDialogRequest&)> save;
};

FileDialogs native_file_dialogs();

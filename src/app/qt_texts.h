#pragma once

class QCoreApplication;

// The texts Qt itself shows (a field's context menu, the file dialogs where Qt draws them) in
// Catalan, as the program's own are: Qt's Catalan catalogue, carried in the program.
void use_catalan_qt_texts(QCoreApplication& application);

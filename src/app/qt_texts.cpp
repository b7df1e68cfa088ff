/*
 * Installs Qt's Catalan catalogue from the built-in resources; the application owns the
 * translator, which must outlive its installation.
 */
#include "app/qt_texts.h"

#include <QCoreApplication>
#include <QTranslator>

void use_catalan_qt_texts(QCoreApplication& application)
{
    auto* catalogue = new QTranslator(&application);
    if (catalogue->load(QStringLiteral(":/plumvera/translations/qtbase_ca.qm")))
        QCoreApplication::installTranslator(catalogue);
    else
        delete catalogue; // Qt's English texts remain
}

/*
 * Turns a FontSpec into a QFont and gives the whole application one fixed look.
 * apply_light_appearance() registers font replacements, sets the widget style and installs a
 * palette built from the colour constants. make_font() relies on those replacements: it only names
 * a family and leaves Qt to find an installed face.
 */
#include "app/look.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyleFactory>

QFont make_font(const FontSpec& spec)
{
    QFont font(QString::fromUtf8(spec.family));
    // "Courier New" contains "Courier" and gets the typewriter hint; "Helvetica" gets the sans
    // one. The hint guides Qt when the named family is not installed.
    const bool mono = QString::fromUtf8(spec.family).contains(QStringLiteral("Courier"));
    font.setStyleHint(mono ? QFont::TypeWriter : QFont::SansSerif);
    // In pixels, not points, so the size does not vary with the screen's DPI setting.
    font.setPixelSize(spec.pixel_size);
    font.setBold(spec.bold);
    return font;
}

void apply_light_appearance()
{
    // Metric-compatible stand-ins first, so the window looks the same on every machine.
    QFont::insertSubstitutions(QStringLiteral("Helvetica"),
        { QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
            QStringLiteral("Nimbus Sans") });
    QFont::insertSubstitutions(QStringLiteral("Courier New"),
        { QStringLiteral("Liberation Mono"), QStringLiteral("Courier"),
            QStringLiteral("Nimbus Mono PS") });

    // Fusion paints from the palette, while native styles may take their colours from the
    // desktop's theme.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QColor accent(C_FOCUS);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(C_BG));
    palette.setColor(QPalette::WindowText, QColor(C_TEXT));
    palette.setColor(QPalette::Base, QColor(C_CARD));
    palette.setColor(QPalette::AlternateBase, QColor(C_PANEL));
    palette.setColor(QPalette::Text, QColor(C_TEXT));
    palette.setColor(QPalette::Button, QColor(QStringLiteral("#e4e4e4")));
    palette.setColor(QPalette::ButtonText, QColor(C_TEXT));
    palette.setColor(QPalette::ToolTipBase, QColor(C_CARD));
    palette.setColor(QPalette::ToolTipText, QColor(C_TEXT));
    palette.setColor(QPalette::PlaceholderText, QColor(C_TEXT2));
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, accent);
    // setColor() without a group also writes the Disabled group, so these greys must come after
    // the general colours.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(QStringLiteral("#a0a0a0")));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(QStringLiteral("#a0a0a0")));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(QStringLiteral("#a0a0a0")));
    QApplication::setPalette(palette);
}

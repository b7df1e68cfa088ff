#include "widgets/look.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyleFactory>

QFont make_font(const FontStyle& style)
{
    QFont font(QString::fromUtf8(style.family));
    const bool mono = QString::fromUtf8(style.family).contains(QStringLiteral("Courier"));
    font.setStyleHint(mono ? QFont::TypeWriter : QFont::SansSerif);
    font.setPixelSize(style.pixel_size);
    font.setBold(style.bold);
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

    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QColor accent(FOCUS_COLOUR);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(WINDOW_BACKGROUND));
    palette.setColor(QPalette::WindowText, QColor(TEXT_COLOUR));
    palette.setColor(QPalette::Base, QColor(CARD_BACKGROUND));
    palette.setColor(QPalette::AlternateBase, QColor(PANEL_BACKGROUND));
    palette.setColor(QPalette::Text, QColor(TEXT_COLOUR));
    palette.setColor(QPalette::Button, QColor(QStringLiteral("#e4e4e4")));
    palette.setColor(QPalette::ButtonText, QColor(TEXT_COLOUR));
    palette.setColor(QPalette::ToolTipBase, QColor(CARD_BACKGROUND));
    palette.setColor(QPalette::ToolTipText, QColor(TEXT_COLOUR));
    palette.setColor(QPalette::PlaceholderText, QColor(QUIET_TEXT_COLOUR));
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, accent);
    // The calls above, which name no group, write the active, inactive and disabled colours alike,
    // so these grays must come after them or be overwritten.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(QStringLiteral("#a0a0a0")));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(QStringLiteral("#a0a0a0")));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(QStringLiteral("#a0a0a0")));
    QApplication::setPalette(palette);
}

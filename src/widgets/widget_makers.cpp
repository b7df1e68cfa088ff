#include "widgets/widget_makers.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

namespace {

constexpr int CARD_TITLE_LEFT = 14;
constexpr int CARD_TITLE_ABOVE = 10;
constexpr int CARD_TITLE_BELOW = 2;

} // namespace

QString text_of(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

void set_background(QWidget* widget, const char* colour)
{
    // Starts from the widget's own palette, so only the Window role changes; without autofill a
    // plain QWidget would not paint that colour.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, QColor(colour));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QLabel* text_label(const QString& text, const FontStyle& font, const char* colour, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(make_font(font));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(colour));
    label->setPalette(palette);
    return label;
}

QWidget* band(int height, const char* colour)
{
    auto* widget = new QWidget;
    widget->setFixedHeight(height);
    set_background(widget, colour);
    return widget;
}

QHBoxLayout* bare_row(QWidget* owner)
{
    // Given an owner, the constructor also installs the row as its layout, so the owner must not
    // have one already.
    auto* row = new QHBoxLayout(owner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    return row;
}

void style_as_card(QFrame* frame, const QString& name)
{
    // The object name and the selector must match. Selecting by name keeps the border off child
    // labels, since a QLabel is a QFrame too.
    frame->setObjectName(name);
    frame->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 8px; }")
            .arg(name, text_of(CARD_BACKGROUND), text_of(BORDER_COLOUR)));
}

QPushButton* button(const QString& name, const QString& text, const char* colour, const char* hover)
{
    auto* push = new QPushButton(text);
    push->setObjectName(name);
    push->setFixedSize(BUTTON_WIDTH, BUTTON_HEIGHT);
    push->setFont(make_font(FONT_BTN));
    push->setCursor(Qt::PointingHandCursor);
    // Reached with Tab, not taken by a click: the focus mark shows where the keyboard is, as
    // Windows shows it, and does not linger on a button that was clicked.
    push->setFocusPolicy(Qt::TabFocus);
    // The state rules are equally specific, so the later one wins: disabled stays last to override
    // the hover and focus looks.
    push->setStyleSheet(QStringLiteral(
        "QPushButton { background: %1; color: %3; border: none; border-radius: 6px; }"
        "QPushButton:hover { background: %2; }"
        "QPushButton:focus { border: 2px solid %4; }"
        "QPushButton:disabled { background: #c4c4c4; color: #eeeeee; }")
                            .arg(text_of(colour), text_of(hover), text_of(BUTTON_TEXT_COLOUR),
                                text_of(FOCUS_COLOUR)));
    return push;
}

QLabel* card_title(const QString& text)
{
    auto* title = text_label(text, FONT_TITLE, TITLE_COLOUR);
    title->setContentsMargins(CARD_TITLE_LEFT, CARD_TITLE_ABOVE, 0, CARD_TITLE_BELOW);
    return title;
}

void press_for(QPushButton* button, QAction* action)
{
    button->setEnabled(action->isEnabled());
    QObject::connect(action, &QAction::enabledChanged, button, &QWidget::setEnabled);
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
}

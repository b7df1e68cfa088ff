#pragma once

// The small widgets every part of the window is made of, in the window's look.

#include "widgets/look.h"

#include <QString>

class QAction;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

inline constexpr int BUTTON_WIDTH = 100;
inline constexpr int BUTTON_HEIGHT = 32;

QString text_of(const char* utf8);

void set_background(QWidget* widget, const char* colour);

QLabel* text_label(
    const QString& text, const FontStyle& font, const char* colour, QWidget* parent = nullptr);

// A full-width band of fixed height in one colour.
QWidget* band(int height, const char* colour);

// A left-to-right row with no margins or spacing of its own.
QHBoxLayout* bare_row(QWidget* owner);

// Makes the frame a white card with a rounded border; name becomes its object name.
void style_as_card(QFrame* frame, const QString& name);

// A push button of the window's size and colours, reached with Tab but not taken by a click.
QPushButton* button(
    const QString& name, const QString& text, const char* colour, const char* hover);

// The button carries out the action and is enabled exactly when the action is: the action holds
// the one enabled state its button and its keys share.
void press_for(QPushButton* button, QAction* action);

// A card's title, at its top-left.
QLabel* card_title(const QString& text);

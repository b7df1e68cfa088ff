#pragma once

#include "document/output_size.h"
#include "tone/tone_proposal.h"

#include <QWidget>

#include <optional>

class QAction;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

// Slider positions are real numbers; the slider holds them in hundredths so that values such as
// 0.9 can be reached.
inline constexpr int SLIDER_STEPS_PER_UNIT = 100;

// The bar below the panes: "Obrir Imatge", the brightness and contrast sliders with their values,
// "Vectoritzar", the output's width and height, "Guardar SVG", and the status line. It says what
// the user asked for and shows what it is told; its buttons carry out the window's actions; on a
// window too narrow for its first row, the output fields and "Guardar SVG" move to a second row of
// their own.
class ControlBar : public QWidget
{
    Q_OBJECT

public:
    explicit ControlBar(QWidget* parent = nullptr);

    // The offsets the sliders stand at, each truncated toward zero as its value shows it.
    plumvera::ToneOffsets offsets() const;
    // Moves the sliders without a word of it.
    void set_offsets(const plumvera::ToneOffsets& offsets);

    void propose_output_size(const plumvera::OutputSize& size);
    // The output size the two fields hold; none unless both are whole numbers above zero.
    std::optional<plumvera::OutputSize> output_size() const;

    // The buttons carry out the window's actions, enabled as the actions are.
    void use_actions(QAction* open, QAction* vectorize, QAction* save);

    // A text of the status catalogue (status_texts.h), in its colour.
    void show_status(const QString& text, const char* colour);
    // Paints the status line at once, for a message shown before the event loop is held.
    void repaint_status();

    // Whether the output controls have moved to the second row.
    bool wrapped() const;

signals:
    // A slider moved: the offsets it and the other now stand at.
    void offsets_changed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Row 1's two groups: "Obrir Imatge", the sliders and "Vectoritzar"; the output fields and
    // "Guardar SVG", which move to row 2 on a narrow window.
    QWidget* build_tone_controls();
    QWidget* build_output_controls();
    void add_slider(QHBoxLayout* row, const QString& caption, QSlider*& slider, QLabel*& value,
        const char* slider_name, const char* value_name);
    void on_slider_moved(QSlider* slider, QLabel* value);
    // The output controls on row 1, or on row 2 on a window too narrow for them.
    void fit_to_width();
    void move_output_controls();

    QPushButton* open_button_ = nullptr;
    QSlider* brightness_slider_ = nullptr;
    QLabel* brightness_value_ = nullptr;
    QSlider* contrast_slider_ = nullptr;
    QLabel* contrast_value_ = nullptr;
    QPushButton* vectorize_button_ = nullptr;
    QLineEdit* width_field_ = nullptr;
    QLineEdit* height_field_ = nullptr;
    QPushButton* save_button_ = nullptr;
    QLabel* status_line_ = nullptr;
    QHBoxLayout* row_one_ = nullptr;
    QWidget* row_two_ = nullptr; // the band the output controls move to on a narrow window
    QWidget* output_controls_ = nullptr; // "Res.:", the two fields, "px", "Guardar SVG"
    int row_one_width_ = 0; // what row 1 needs to show all of its controls
};

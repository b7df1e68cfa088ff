// The control bar: its two rows, the sliders and fields, and its wrapping on a narrow window.
#include "app/control_bar.h"

#include "core/value_text.h"
#include "document/output_size.h"
#include "tone/tone_proposal.h"
#include "tone/working_image.h"
#include "widgets/handler_guard.h"
#include "widgets/look.h"
#include "widgets/widget_makers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Heights here are fixed: the bar is 82 pixels on one row, and fit_to_width() adds another
// ROW_ONE_HEIGHT for the second, giving 82 + 46 = 128.
constexpr int BAR_HEIGHT = 82;
constexpr int SLIDER_WIDTH = 80;
constexpr int VALUE_LABEL_WIDTH = 38;
constexpr int ENTRY_WIDTH = 60;
constexpr int ENTRY_HEIGHT = 30;
constexpr int EDGE_INSET = 16; // of row 1 and the status line from the window's sides
// The bar's rows are centred at 28 % and 78 % of its 82 pixels: inside its 1-pixel border,
// row 1 takes a band of 46 pixels, centred at 24, the status line the 34 below, centred at 64.
constexpr int BORDER_WIDTH = 1;
constexpr int ROW_ONE_HEIGHT = 46;
constexpr int STATUS_BAND_HEIGHT = BAR_HEIGHT - 2 * BORDER_WIDTH - ROW_ONE_HEIGHT;
// Row 1 runs as wide as the bar from 16 pixels inside its left edge, so its last gap of 36 pixels
// ends 16 pixels beyond the bar: inside the bar, 20 pixels remain after "Guardar SVG".
constexpr int SAVE_GAP_RIGHT = 36;
constexpr int BUTTON_GAP_RIGHT = 14;
constexpr int SLIDER_SPACER = 4;
constexpr int SLIDER_INNER_GAP = 4;
// Gaps between the resolution items: each item's own gap on its side, added together.
constexpr int RES_CAPTION_RIGHT = 5;
// Counted on both sides of a field: the caption and the width field stand 5 + 2 = 7 pixels apart,
// a field and the "x" 2 + 3 = 5.
constexpr int ENTRY_SIDES = 2;
constexpr int X_SIDES = 3;
constexpr int PX_LEFT = 3;
constexpr int PX_RIGHT = 10;

// The gap is a widget of fixed width, not plain layout spacing, so that it can carry the panel's
// background colour.
void add_gap(QHBoxLayout* row, int width)
{
    auto* spacer = new QWidget;
    set_background(spacer, PANEL_BACKGROUND);
    spacer->setFixedWidth(width);
    row->addWidget(spacer);
}

// The field takes whatever is typed, as it has no validator; output_size() judges the text when it
// is read. The returned pointer is for the caller to keep.
QLineEdit* add_field(QHBoxLayout* row, const QString& text, const char* name)
{
    auto* field = new QLineEdit(text);
    field->setObjectName(QString::fromUtf8(name));
    field->setFixedSize(ENTRY_WIDTH, ENTRY_HEIGHT);
    field->setFont(make_font(FONT_MONO));
    field->setAlignment(Qt::AlignCenter);
    // Focus changes the border's colour but not its 1-pixel width, so the text does not shift when
    // the field is entered.
    field->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; color: %3; }"
                       "QLineEdit:focus { border: 1px solid %4; }")
            .arg(text_of(CARD_BACKGROUND), text_of(BORDER_COLOUR), text_of(TEXT_COLOUR),
                text_of(FOCUS_COLOUR)));
    row->addWidget(field);
    return field;
}

int offset_of(const QSlider* slider)
{
    // A slider position as a tone offset: truncated toward zero.
    return static_cast<int>(
        std::trunc(static_cast<double>(slider->value()) / SLIDER_STEPS_PER_UNIT));
}

} // namespace

// Both groups of controls are built before row 1 is measured, and row 2 starts hidden, so the bar
// begins in the state that wrapped() reports as false.
ControlBar::ControlBar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("control_bar"));
    // A plain QWidget subclass paints a style sheet's background and border only with this
    // attribute. The sheet selects by the object name set above, which keeps the border off the
    // child widgets.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#control_bar { background: %1; border: 1px solid %2; }")
                      .arg(text_of(PANEL_BACKGROUND), text_of(BORDER_COLOUR)));
    setFixedHeight(BAR_HEIGHT);
    auto* bands = new QVBoxLayout(this);
    // One pixel is left free above and below so that the bands do not cover the bar's border.
    bands->setContentsMargins(0, BORDER_WIDTH, 0, BORDER_WIDTH);
    bands->setSpacing(0);

    auto* row_widget = new QWidget;
    row_widget->setFixedHeight(ROW_ONE_HEIGHT);
    row_one_ = bare_row(row_widget);
    row_one_->setContentsMargins(EDGE_INSET, 0, 0, 0);
    QWidget* tone_controls = build_tone_controls();
    row_one_->addWidget(tone_controls);
    row_one_->addStretch(1);
    output_controls_ = build_output_controls();
    row_one_->addWidget(output_controls_);
    // Measured once, after both groups have their contents; fit_to_width() compares the bar's
    // width with it. The stretch between the groups can shrink to nothing, so only the left inset
    // is added.
    row_one_width_
        = tone_controls->sizeHint().width() + output_controls_->sizeHint().width() + EDGE_INSET;
    bands->addWidget(row_widget);

    row_two_ = new QWidget;
    row_two_->setFixedHeight(ROW_ONE_HEIGHT);
    // The stretch comes first so that the output controls, added after it by fit_to_width(), sit
    // at the right as they do in row 1.
    bare_row(row_two_)->addStretch(1);
    bands->addWidget(row_two_);
    row_two_->hide();

    auto* status_band = new QWidget;
    status_band->setFixedHeight(STATUS_BAND_HEIGHT);
    auto* status_row = bare_row(status_band);
    status_row->setContentsMargins(0, 0, EDGE_INSET, 0);
    status_line_ = text_label(QString(), FONT_STATUS, QUIET_TEXT_COLOUR);
    status_line_->setObjectName(QStringLiteral("status"));
    status_row->addWidget(status_line_, 0, Qt::AlignRight | Qt::AlignVCenter);
    bands->addWidget(status_band);
}

QWidget* ControlBar::build_tone_controls()
{
    auto* controls = new QWidget;
    auto* row = bare_row(controls);
    open_button_ = button(QStringLiteral("btn_open"), QStringLiteral("Obrir Imatge"), BUTTON_COLOUR,
        BUTTON_HOVER_COLOUR);
    row->addWidget(open_button_);
    row->addSpacing(BUTTON_GAP_RIGHT);
    add_slider(row, QStringLiteral("Brillantor"), brightness_slider_, brightness_value_,
        "sl_bright", "lbl_bright");
    add_gap(row, SLIDER_SPACER);
    add_slider(row, QStringLiteral("Contrast"), contrast_slider_, contrast_value_, "sl_contrast",
        "lbl_contrast");
    add_gap(row, SLIDER_SPACER);
    vectorize_button_ = button(QStringLiteral("btn_vec"), QStringLiteral("Vectoritzar"),
        ACTION_BUTTON_COLOUR, ACTION_BUTTON_HOVER_COLOUR);
    row->addWidget(vectorize_button_);
    row->addSpacing(BUTTON_GAP_RIGHT);
    return controls;
}

QWidget* ControlBar::build_output_controls()
{
    auto* controls = new QWidget;
    auto* row = bare_row(controls);
    row->addWidget(text_label(QStringLiteral("Res.:"), FONT_SMALL, QUIET_TEXT_COLOUR));
    row->addSpacing(RES_CAPTION_RIGHT + ENTRY_SIDES);
    width_field_ = add_field(row, QString::number(plumvera::PROPOSED_OUTPUT_WIDTH), "ent_w");
    row->addSpacing(ENTRY_SIDES + X_SIDES);
    row->addWidget(text_label(QStringLiteral("x"), FONT_LABEL, QUIET_TEXT_COLOUR));
    row->addSpacing(X_SIDES + ENTRY_SIDES);
    height_field_ = add_field(row, QStringLiteral("400"), "ent_h");
    row->addSpacing(ENTRY_SIDES + PX_LEFT);
    row->addWidget(text_label(QStringLiteral("px"), FONT_SMALL, QUIET_TEXT_COLOUR));
    row->addSpacing(PX_RIGHT);
    save_button_ = button(QStringLiteral("btn_save"), QStringLiteral("Guardar SVG"),
        ACTION_BUTTON_COLOUR, ACTION_BUTTON_HOVER_COLOUR);
    row->addWidget(save_button_);
    row->addSpacing(SAVE_GAP_RIGHT - EDGE_INSET);
    return controls;
}

// Builds one captioned slider with its value label and stores both through the reference
// parameters, so the caller's members are set when it returns.
void ControlBar::add_slider(QHBoxLayout* row, const QString& caption, QSlider*& slider,
    QLabel*& value, const char* slider_name, const char* value_name)
{
    auto* group = new QWidget;
    set_background(group, PANEL_BACKGROUND);
    auto* layout = bare_row(group);
    layout->addWidget(text_label(caption, FONT_CAPTION, QUIET_TEXT_COLOUR));
    layout->addSpacing(SLIDER_INNER_GAP);

    slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(QString::fromUtf8(slider_name));
    slider->setFixedWidth(SLIDER_WIDTH);
    slider->setRange(plumvera::LOWEST_TONE_OFFSET * SLIDER_STEPS_PER_UNIT,
        plumvera::HIGHEST_TONE_OFFSET * SLIDER_STEPS_PER_UNIT);
    // An arrow key moves by 100 steps, one whole unit, and a page step by 1000, ten units;
    // dragging can still stop at the hundredths between.
    slider->setSingleStep(SLIDER_STEPS_PER_UNIT);
    slider->setPageStep(10 * SLIDER_STEPS_PER_UNIT);
    slider->setValue(0);
    slider->setStyleSheet(QStringLiteral(
        "QSlider::groove:horizontal { background: %1; height: 4px; border-radius: 2px; }"
        "QSlider::sub-page:horizontal { background: %2; border-radius: 2px; }"
        "QSlider::handle:horizontal { background: %3; width: 14px; height: 14px;"
        " margin: -5px 0; border-radius: 7px; }"
        "QSlider::handle:horizontal:focus { background: %4; }")
                              .arg(text_of(BORDER_COLOUR), text_of(SLIDER_FILLED_COLOUR),
                                  text_of(BUTTON_HOVER_COLOUR), text_of(FOCUS_COLOUR)));
    layout->addWidget(slider);
    layout->addSpacing(SLIDER_INNER_GAP);

    value = text_label(
        QString::fromStdString(plumvera::signed_value_text(0)), FONT_MONO, TITLE_COLOUR);
    value->setObjectName(QString::fromUtf8(value_name));
    value->setFixedWidth(VALUE_LABEL_WIDTH);
    layout->addWidget(value);

    // Connected last, so setting the range and the start value announces nothing. The lambda
    // copies the two pointers, because slider and value are references to the caller's variables.
    connect(slider, &QSlider::valueChanged, this,
        [this, moved = slider, shown = value] { on_slider_moved(moved, shown); });
    row->addWidget(group);
}

void ControlBar::on_slider_moved(QSlider* slider, QLabel* value)
{
    guarded([&] {
        value->setText(QString::fromStdString(plumvera::signed_value_text(offset_of(slider))));
        emit offsets_changed();
    });
}

// Read from the sliders at each call; no separate copy is kept that could fall out of step.
plumvera::ToneOffsets ControlBar::offsets() const
{
    return { offset_of(brightness_slider_), offset_of(contrast_slider_) };
}

// With the slider's signals blocked, on_slider_moved() does not run, so the label is written here
// and the caller must do any rebuilding itself. Offsets should lie within the slider's range: the
// slider clamps its position, while the label shows the number as given.
void ControlBar::set_offsets(const plumvera::ToneOffsets& offsets)
{
    const auto set = [](QSlider* slider, QLabel* value, int offset) {
        const QSignalBlocker quiet(slider);
        slider->setValue(offset * SLIDER_STEPS_PER_UNIT);
        value->setText(QString::fromStdString(plumvera::signed_value_text(offset)));
    };
    set(brightness_slider_, brightness_value_, offsets.brightness);
    set(contrast_slider_, contrast_value_, offsets.contrast);
}

// Replaces whatever the fields hold, including a size the user has typed.
void ControlBar::propose_output_size(const plumvera::OutputSize& size)
{
    width_field_->setText(QString::number(size.width));
    height_field_->setText(QString::number(size.height));
}

// One bad field voids the pair: "600" beside "abc" gives no size, not a half-filled one.
std::optional<plumvera::OutputSize> ControlBar::output_size() const
{
    const auto width = plumvera::parse_output_dimension(width_field_->text().toStdString());
    const auto height = plumvera::parse_output_dimension(height_field_->text().toStdString());
    if (!width || !height)
        return std::nullopt;
    return plumvera::OutputSize { *width, *height };
}

void ControlBar::use_actions(QAction* open, QAction* vectorize, QAction* save)
{
    press_for(open_button_, open);
    press_for(vectorize_button_, vectorize);
    press_for(save_button_, save);
}

void ControlBar::show_status(const QString& text, const char* colour)
{
    // The colour goes in through the label's own palette, so each message replaces the colour of
    // the one before.
    QPalette palette = status_line_->palette();
    palette.setColor(QPalette::WindowText, QColor(colour));
    status_line_->setPalette(palette);
    // The line's own margin: two blanks before every text, as the status line has always had.
    status_line_->setText(QStringLiteral("  ") + text);
}

void ControlBar::repaint_status()
{
    status_line_->repaint();
}

bool ControlBar::wrapped() const
{
    // Asks whether row 2 would show if the bar did. isVisible() would be false until the window is
    // on screen, and fit_to_width() could then misjudge the current state.
    return row_two_->isVisibleTo(this);
}

void ControlBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fit_to_width();
}

void ControlBar::fit_to_width()
{
    guarded([this] { move_output_controls(); });
}

void ControlBar::move_output_controls()
{
    const bool narrow = width() < row_one_width_;
    if (narrow == wrapped())
        return;
    auto* row_two = static_cast<QHBoxLayout*>(row_two_->layout());
    if (narrow) {
        row_one_->removeWidget(output_controls_);
        row_two->addWidget(output_controls_);
        setFixedHeight(BAR_HEIGHT + ROW_ONE_HEIGHT);
    } else {
        row_two->removeWidget(output_controls_);
        row_one_->addWidget(output_controls_);
        setFixedHeight(BAR_HEIGHT);
    }
    row_two_->setVisible(narrow);
    // Moving a widget between layouts gives it a new parent, which hides it.
    output_controls_->show();
}

// The window's widgets, their arrangement and look.
#include "app/app.h"

#include "app/handler_guard.h"

#include "app/look.h"
#include "app/resource_path.h"
#include "files/image_file.h"
#include "preview/qt_image.h"
#include "processing/display_image.h"
#include "processing/value_text.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <system_error>

namespace {

constexpr int HEADER_HEIGHT = 80;
constexpr int CONTROL_BAR_HEIGHT = 82;
constexpr int FOOTER_HEIGHT = 26;
constexpr int LOGO_HEIGHT = 60;
constexpr int BUTTON_WIDTH = 100;
constexpr int BUTTON_HEIGHT = 32;
constexpr int SLIDER_WIDTH = 80;
constexpr int VALUE_LABEL_WIDTH = 38;
constexpr int ENTRY_WIDTH = 60;
constexpr int ENTRY_HEIGHT = 30;

constexpr int EDGE_INSET
    = 16; // of the main area, row 1 and the status line from the window's sides
constexpr int CARD_GAP = 6; // on each card's inner side
constexpr int CARD_TITLE_LEFT = 14;
constexpr int CARD_TITLE_ABOVE = 10;
constexpr int CARD_TITLE_BELOW = 2;
constexpr int CANVAS_MARGIN = 8;
// The header title has 6 pixels of padding inside and 8 of spacing outside, above and below.
constexpr int TITLE_PADDING = 6;
constexpr int TITLE_SPACING = 8;
// The control bar's rows are centred at 28 % and 78 % of its 82 pixels: inside its 1-pixel
// border, row 1 takes a band of 46 pixels, centred at 24, the status line the 34 below,
// centred at 64.
constexpr int BORDER_WIDTH = 1;
constexpr int ROW_ONE_HEIGHT = 46;
constexpr int ROW_TWO_HEIGHT = CONTROL_BAR_HEIGHT - 2 * BORDER_WIDTH - ROW_ONE_HEIGHT;
// Row 1 runs as wide as the bar from 16 pixels inside its left edge, so its last gap of 36 pixels
// ends 16 pixels beyond the bar: inside the bar, 20 pixels remain after "Guardar SVG".
constexpr int SAVE_GAP_RIGHT = 36;
constexpr int BUTTON_GAP_RIGHT = 14;
constexpr int SLIDER_SPACER = 4;
// Gaps between the resolution items: each item's own gap on its side, added together.
constexpr int RES_CAPTION_RIGHT = 5;
constexpr int ENTRY_SIDES = 2;
constexpr int X_SIDES = 3;
constexpr int PX_LEFT = 3;
constexpr int PX_RIGHT = 10;

QString qs(const char* text)
{
    return QString::fromUtf8(text);
}

void set_background(QWidget* widget, const char* colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, QColor(colour));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QLabel* text_label(
    const QString& text, const FontSpec& font, const char* colour, QWidget* parent = nullptr)
{
    auto* label = new QLabel(text, parent);
    label->setFont(make_font(font));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(colour));
    label->setPalette(palette);
    return label;
}

// A full-width band of fixed height in one colour.
QWidget* band(int height, const char* colour)
{
    auto* widget = new QWidget;
    widget->setFixedHeight(height);
    set_background(widget, colour);
    return widget;
}

// A left-to-right row with no margins or spacing of its own.
QHBoxLayout* bare_row(QWidget* owner)
{
    auto* row = new QHBoxLayout(owner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    return row;
}

QFrame* card(const QString& name)
{
    auto* frame = new QFrame;
    frame->setObjectName(name);
    frame->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 8px; }")
            .arg(name, qs(CARD_BACKGROUND), qs(BORDER_COLOUR)));
    return frame;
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
    push->setStyleSheet(QStringLiteral(
        "QPushButton { background: %1; color: %3; border: none; border-radius: 6px; }"
        "QPushButton:hover { background: %2; }"
        "QPushButton:focus { border: 2px solid %4; }"
        "QPushButton:disabled { background: #c4c4c4; color: #eeeeee; }")
                            .arg(qs(colour), qs(hover), qs(BUTTON_TEXT_COLOUR), qs(FOCUS_COLOUR)));
    return push;
}

// The first logo that exists and can be read: beside the program, then in the working folder.
// It is made with as many pixels as the screen shows in its 60 logical pixels of height.
std::optional<QPixmap> load_logo(double device_pixel_ratio)
{
    const int device_height
        = std::max(LOGO_HEIGHT, static_cast<int>(std::lround(LOGO_HEIGHT * device_pixel_ratio)));
    for (const auto& candidate :
        { resource_path("LogoTervask.png"), std::filesystem::current_path() / "LogoTervask.png" }) {
        std::error_code error;
        if (!std::filesystem::exists(candidate, error))
            continue;
        try {
            QPixmap logo = QPixmap::fromImage(to_qimage(
                plumvera::scale_to_height(plumvera::read_rgba_image(candidate), device_height)));
            logo.setDevicePixelRatio(static_cast<double>(device_height) / LOGO_HEIGHT);
            return logo;
        } catch (const std::exception&) {
            // An unreadable logo is passed over.
        }
    }
    return std::nullopt;
}

} // namespace

void App::fit_control_bar()
{
    if (!control_row_two_)
        return; // not built yet
    const bool narrow = width() < control_row_one_width_;
    if (narrow == control_row_two_->isVisibleTo(this))
        return;
    auto* row_two = static_cast<QHBoxLayout*>(control_row_two_->layout());
    if (narrow) {
        control_row_one_->removeWidget(output_controls_);
        row_two->addWidget(output_controls_);
        control_bar_->setFixedHeight(CONTROL_BAR_HEIGHT + ROW_ONE_HEIGHT);
    } else {
        row_two->removeWidget(output_controls_);
        control_row_one_->addWidget(output_controls_);
        control_bar_->setFixedHeight(CONTROL_BAR_HEIGHT);
    }
    control_row_two_->setVisible(narrow);
    // Moving a widget between layouts gives it a new parent, which hides it.
    output_controls_->show();
}

void App::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    guarded("resizeEvent", [this] {
        fit_control_bar();
        // The traced picture is fitted to the right card again, as the left one is to its canvas.
        if (!right_bitmap_.empty())
            show_right(right_bitmap_);
    });
}

void App::build()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    build_header(root);
    build_footer(root);
    build_main(root);
}

void App::build_header(QBoxLayout* root)
{
    header_ = band(HEADER_HEIGHT, HEADER_BACKGROUND);
    header_->setObjectName(QStringLiteral("header"));
    auto* row = bare_row(header_);

    if (const auto logo = load_logo(devicePixelRatioF())) {
        logo_ = new QLabel;
        logo_->setPixmap(*logo);
    } else {
        logo_ = text_label(QStringLiteral("TERVASK"), FONT_HEADER_FALLBACK, TEXT_COLOUR);
    }
    logo_->setObjectName(QStringLiteral("logo"));
    logo_->setContentsMargins(16, 10, 16, 10);
    row->addWidget(logo_, 0, Qt::AlignVCenter);

    auto* title = text_label(QStringLiteral("Plumvera"), FONT_HEADER_TITLE, QUIET_TEXT_COLOUR);
    title->setContentsMargins(0, TITLE_PADDING + TITLE_SPACING, 0, TITLE_PADDING + TITLE_SPACING);
    row->addWidget(title, 0, Qt::AlignVCenter);
    row->addStretch(1);

    auto* version = text_label(
        QStringLiteral("Versio %1     ").arg(qs(VERSIO)), FONT_HEADER_VERSION, QUIET_TEXT_COLOUR);
    version->setContentsMargins(0, 10, 0, 10);
    row->addWidget(version, 0, Qt::AlignVCenter);

    root->insertWidget(0, header_);
}

void App::build_footer(QBoxLayout* root)
{
    footer_ = band(FOOTER_HEIGHT, FOOTER_BACKGROUND);
    footer_->setObjectName(QStringLiteral("footer"));
    bare_row(footer_)->addWidget(
        text_label(qs(PEU), FONT_FOOTER, FOOTER_TEXT_COLOUR), 0, Qt::AlignCenter);
    root->addWidget(footer_);
}

void App::build_main(QBoxLayout* root)
{
    // The main area sits between the header and the footer, above the control bar.
    main_area_ = new QWidget;
    main_area_->setObjectName(QStringLiteral("main_area"));
    set_background(main_area_, WINDOW_BACKGROUND);
    auto* grid = new QGridLayout(main_area_);
    grid->setContentsMargins(EDGE_INSET, 10, EDGE_INSET, 0);
    grid->setHorizontalSpacing(CARD_GAP + CARD_GAP);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(0, 1);

    auto* left_card = card(QStringLiteral("left_card"));
    auto* left = new QVBoxLayout(left_card);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    auto* left_title
        = text_label(QStringLiteral("ORIGINAL  |  MONOCROM"), FONT_TITLE, TITLE_COLOUR);
    left_title->setContentsMargins(CARD_TITLE_LEFT, CARD_TITLE_ABOVE, 0, CARD_TITLE_BELOW);
    left->addWidget(left_title, 0, Qt::AlignLeft | Qt::AlignTop);
    canvas_ = new Canvas;
    canvas_->setObjectName(QStringLiteral("canvas"));
    set_background(canvas_, CARD_BACKGROUND);
    auto* canvas_margins = new QVBoxLayout;
    canvas_margins->setContentsMargins(CANVAS_MARGIN, 0, CANVAS_MARGIN, CANVAS_MARGIN);
    canvas_margins->addWidget(canvas_);
    left->addLayout(canvas_margins, 1);
    canvas_hint_id_
        = canvas_->create_text(QPointF(10, 10), QStringLiteral("Obre una foto de signatura"),
            make_font(FONT_CANVAS_HINT), QColor(QUIET_TEXT_COLOUR));
    connect(canvas_, &Canvas::pressed, this, [this](QPointF point) { on_selection_start(point); });
    connect(canvas_, &Canvas::dragged, this, [this](QPointF point) { on_selection_drag(point); });
    connect(canvas_, &Canvas::released, this, [this](QPointF point) { on_selection_end(point); });
    connect(canvas_, &Canvas::resized, this, [this] { on_canvas_resize(); });
    grid->addWidget(left_card, 0, 0);

    // The right card's title, hint and picture overlap in one grid: the title at the top-left of
    // the whole card, the hint at its centre, the picture (added by show_right) centred in the
    // band below the top tenth.
    right_card_ = card(QStringLiteral("right_card"));
    right_layout_ = new QGridLayout(right_card_);
    right_layout_->setContentsMargins(0, 0, 0, 0);
    right_layout_->setSpacing(0);
    right_layout_->setRowStretch(0, plumvera::RIGHT_TITLE_SHARE);
    right_layout_->setRowStretch(1, plumvera::RIGHT_PICTURE_SHARE);
    auto* right_title = text_label(QStringLiteral("VECTORIAL  |  SVG"), FONT_TITLE, TITLE_COLOUR);
    right_title->setContentsMargins(CARD_TITLE_LEFT, CARD_TITLE_ABOVE, 0, CARD_TITLE_BELOW);
    right_layout_->addWidget(right_title, 0, 0, 2, 1, Qt::AlignLeft | Qt::AlignTop);
    right_hint_
        = text_label(QStringLiteral("El SVG apareixerà aqui"), FONT_LABEL, QUIET_TEXT_COLOUR);
    right_hint_->setObjectName(QStringLiteral("right_hint"));
    right_layout_->addWidget(right_hint_, 0, 0, 2, 1, Qt::AlignCenter);
    grid->addWidget(right_card_, 0, 1);

    root->insertWidget(1, main_area_, 1);

    // The control bar: row 1 in the band of its upper 46 pixels, the status line in the band below;
    // its 1-pixel border stays clear of both. On a window too narrow for row 1 (a small laptop
    // screen at 150 % or more) the resolution fields and "Guardar SVG" move to a band of their
    // own below it (fit_control_bar).
    control_bar_ = new QWidget;
    control_bar_->setObjectName(QStringLiteral("control_bar"));
    control_bar_->setAttribute(Qt::WA_StyledBackground);
    control_bar_->setStyleSheet(
        QStringLiteral("QWidget#control_bar { background: %1; border: 1px solid %2; }")
            .arg(qs(PANEL_BACKGROUND), qs(BORDER_COLOUR)));
    control_bar_->setFixedHeight(CONTROL_BAR_HEIGHT);
    auto* bands = new QVBoxLayout(control_bar_);
    bands->setContentsMargins(0, BORDER_WIDTH, 0, BORDER_WIDTH);
    bands->setSpacing(0);

    auto* row_widget = new QWidget;
    row_widget->setFixedHeight(ROW_ONE_HEIGHT);
    control_row_one_ = bare_row(row_widget);
    control_row_one_->setContentsMargins(EDGE_INSET, 0, 0, 0);
    bands->addWidget(row_widget);

    auto* tone_controls = new QWidget;
    auto* tone_row = bare_row(tone_controls);
    open_button_ = button(QStringLiteral("btn_open"), QStringLiteral("Obrir Imatge"), BUTTON_COLOUR,
        BUTTON_HOVER_COLOUR);
    connect(open_button_, &QPushButton::clicked, this, [this] { open_image(); });
    tone_row->addWidget(open_button_);
    tone_row->addSpacing(BUTTON_GAP_RIGHT);

    std::tie(brightness_slider_, brightness_value_)
        = add_slider(tone_row, QStringLiteral("Brillantor"), -100, 100, 0);
    brightness_slider_->setObjectName(QStringLiteral("sl_bright"));
    brightness_value_->setObjectName(QStringLiteral("lbl_bright"));
    add_gap(tone_row, SLIDER_SPACER);
    std::tie(contrast_slider_, contrast_value_)
        = add_slider(tone_row, QStringLiteral("Contrast"), -100, 100, 0);
    contrast_slider_->setObjectName(QStringLiteral("sl_contrast"));
    contrast_value_->setObjectName(QStringLiteral("lbl_contrast"));
    add_gap(tone_row, SLIDER_SPACER);

    vectorize_button_ = button(QStringLiteral("btn_vec"), QStringLiteral("Vectoritzar"),
        ACTION_BUTTON_COLOUR, ACTION_BUTTON_HOVER_COLOUR);
    vectorize_button_->setEnabled(false);
    connect(vectorize_button_, &QPushButton::clicked, this, [this] { vectorize(); });
    tone_row->addWidget(vectorize_button_);
    tone_row->addSpacing(BUTTON_GAP_RIGHT);
    control_row_one_->addWidget(tone_controls);
    control_row_one_->addStretch(1);

    output_controls_ = new QWidget;
    auto* output_row = bare_row(output_controls_);
    output_row->addWidget(text_label(QStringLiteral("Res.:"), FONT_SMALL, QUIET_TEXT_COLOUR));
    output_row->addSpacing(RES_CAPTION_RIGHT + ENTRY_SIDES);
    width_field_ = add_entry(output_row, QStringLiteral("1000"));
    width_field_->setObjectName(QStringLiteral("ent_w"));
    output_row->addSpacing(ENTRY_SIDES + X_SIDES);
    output_row->addWidget(text_label(QStringLiteral("x"), FONT_LABEL, QUIET_TEXT_COLOUR));
    output_row->addSpacing(X_SIDES + ENTRY_SIDES);
    height_field_ = add_entry(output_row, QStringLiteral("400"));
    height_field_->setObjectName(QStringLiteral("ent_h"));
    output_row->addSpacing(ENTRY_SIDES + PX_LEFT);
    output_row->addWidget(text_label(QStringLiteral("px"), FONT_SMALL, QUIET_TEXT_COLOUR));
    output_row->addSpacing(PX_RIGHT);

    save_button_ = button(QStringLiteral("btn_save"), QStringLiteral("Guardar SVG"),
        ACTION_BUTTON_COLOUR, ACTION_BUTTON_HOVER_COLOUR);
    save_button_->setEnabled(false);
    connect(save_button_, &QPushButton::clicked, this, [this] { save_svg(); });
    output_row->addWidget(save_button_);
    output_row->addSpacing(SAVE_GAP_RIGHT - EDGE_INSET);
    control_row_one_->addWidget(output_controls_);
    control_row_one_width_
        = tone_controls->sizeHint().width() + output_controls_->sizeHint().width() + EDGE_INSET;

    control_row_two_ = new QWidget;
    control_row_two_->setFixedHeight(ROW_ONE_HEIGHT);
    auto* row_two = bare_row(control_row_two_);
    row_two->addStretch(1);
    bands->addWidget(control_row_two_);
    control_row_two_->hide();

    auto* status_band = new QWidget;
    status_band->setFixedHeight(ROW_TWO_HEIGHT);
    auto* status_row = bare_row(status_band);
    status_row->setContentsMargins(0, 0, EDGE_INSET, 0);
    status_line_ = text_label(QString(), FONT_STATUS, QUIET_TEXT_COLOUR);
    status_line_->setObjectName(QStringLiteral("status"));
    status_row->addWidget(status_line_, 0, Qt::AlignRight | Qt::AlignVCenter);
    bands->addWidget(status_band);

    root->insertWidget(2, control_bar_);
}

std::pair<QSlider*, QLabel*> App::add_slider(
    QBoxLayout* row, const QString& caption, int lo, int hi, int initial)
{
    auto* group = new QWidget;
    set_background(group, PANEL_BACKGROUND);
    auto* layout = bare_row(group);

    layout->addWidget(text_label(caption, FONT_CAPTION, QUIET_TEXT_COLOUR));
    layout->addSpacing(4);

    auto* slider = new QSlider(Qt::Horizontal);
    slider->setFixedWidth(SLIDER_WIDTH);
    slider->setRange(lo * SLIDER_STEPS_PER_UNIT, hi * SLIDER_STEPS_PER_UNIT);
    slider->setSingleStep(SLIDER_STEPS_PER_UNIT);
    slider->setPageStep(10 * SLIDER_STEPS_PER_UNIT);
    slider->setValue(initial * SLIDER_STEPS_PER_UNIT);
    slider->setStyleSheet(QStringLiteral(
        "QSlider::groove:horizontal { background: %1; height: 4px; border-radius: 2px; }"
        "QSlider::sub-page:horizontal { background: %2; border-radius: 2px; }"
        "QSlider::handle:horizontal { background: %3; width: 14px; height: 14px;"
        " margin: -5px 0; border-radius: 7px; }"
        "QSlider::handle:horizontal:focus { background: %4; }")
                              .arg(qs(BORDER_COLOUR), qs(SLIDER_FILLED_COLOUR),
                                  qs(BUTTON_HOVER_COLOUR), qs(FOCUS_COLOUR)));
    layout->addWidget(slider);
    layout->addSpacing(4);

    auto* value = text_label(
        QString::fromStdString(plumvera::signed_value_text(initial)), FONT_MONO, TITLE_COLOUR);
    value->setFixedWidth(VALUE_LABEL_WIDTH);
    layout->addWidget(value);

    connect(slider, &QSlider::valueChanged, this, [this, value](int position) {
        on_slider(static_cast<double>(position) / SLIDER_STEPS_PER_UNIT, value);
    });
    row->addWidget(group);
    return { slider, value };
}

void App::add_gap(QBoxLayout* row, int width)
{
    auto* spacer = new QWidget;
    set_background(spacer, PANEL_BACKGROUND);
    spacer->setFixedWidth(width);
    row->addWidget(spacer);
}

QLineEdit* App::add_entry(QBoxLayout* row, const QString& text)
{
    auto* entry = new QLineEdit(text);
    entry->setFixedSize(ENTRY_WIDTH, ENTRY_HEIGHT);
    entry->setFont(make_font(FONT_MONO));
    entry->setAlignment(Qt::AlignCenter);
    entry->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; color: %3; }"
                       "QLineEdit:focus { border: 1px solid %4; }")
            .arg(qs(CARD_BACKGROUND), qs(BORDER_COLOUR), qs(TEXT_COLOUR), qs(FOCUS_COLOUR)));
    row->addWidget(entry);
    return entry;
}

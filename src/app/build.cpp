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
            .arg(name, qs(C_CARD), qs(C_BORDER)));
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
                            .arg(qs(colour), qs(hover), qs(C_BTN_TEXT), qs(C_FOCUS)));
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

void App::_fit_control_bar()
{
    if (!_row_two)
        return; // not built yet
    const bool narrow = width() < _row_one_width;
    if (narrow == _row_two->isVisibleTo(this))
        return;
    auto* row_two = static_cast<QHBoxLayout*>(_row_two->layout());
    if (narrow) {
        _row_one->removeWidget(_output_controls);
        row_two->addWidget(_output_controls);
        _control_bar->setFixedHeight(CONTROL_BAR_HEIGHT + ROW_ONE_HEIGHT);
    } else {
        row_two->removeWidget(_output_controls);
        _row_one->addWidget(_output_controls);
        _control_bar->setFixedHeight(CONTROL_BAR_HEIGHT);
    }
    _row_two->setVisible(narrow);
    // Moving a widget between layouts gives it a new parent, which hides it.
    _output_controls->show();
}

void App::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    guarded("resizeEvent", [this] {
        _fit_control_bar();
        // The traced picture is fitted to the right card again, as the left one is to its canvas.
        if (!_right_bitmap.empty())
            _show_right(_right_bitmap);
    });
}

void App::_build()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    _build_header(root);
    _build_footer(root);
    _build_main(root);
}

void App::_build_header(QBoxLayout* root)
{
    _header = band(HEADER_HEIGHT, C_HEADER);
    _header->setObjectName(QStringLiteral("header"));
    auto* row = bare_row(_header);

    if (const auto logo = load_logo(devicePixelRatioF())) {
        _logo = new QLabel;
        _logo->setPixmap(*logo);
    } else {
        _logo = text_label(QStringLiteral("TERVASK"), FONT_HEADER_FALLBACK, C_TEXT);
    }
    _logo->setObjectName(QStringLiteral("logo"));
    _logo->setContentsMargins(16, 10, 16, 10);
    row->addWidget(_logo, 0, Qt::AlignVCenter);

    auto* title = text_label(QStringLiteral("Plumvera"), FONT_HEADER_TITLE, C_TEXT2);
    title->setContentsMargins(0, TITLE_PADDING + TITLE_SPACING, 0, TITLE_PADDING + TITLE_SPACING);
    row->addWidget(title, 0, Qt::AlignVCenter);
    row->addStretch(1);

    auto* version = text_label(
        QStringLiteral("Versio %1     ").arg(qs(VERSIO)), FONT_HEADER_VERSION, C_TEXT2);
    version->setContentsMargins(0, 10, 0, 10);
    row->addWidget(version, 0, Qt::AlignVCenter);

    root->insertWidget(0, _header);
}

void App::_build_footer(QBoxLayout* root)
{
    _footer = band(FOOTER_HEIGHT, C_FOOTER);
    _footer->setObjectName(QStringLiteral("footer"));
    bare_row(_footer)->addWidget(
        text_label(qs(PEU), FONT_FOOTER, C_FOOTER_TEXT), 0, Qt::AlignCenter);
    root->addWidget(_footer);
}

void App::_build_main(QBoxLayout* root)
{
    // The main area sits between the header and the footer, above the control bar.
    _main_area = new QWidget;
    _main_area->setObjectName(QStringLiteral("main_area"));
    set_background(_main_area, C_BG);
    auto* grid = new QGridLayout(_main_area);
    grid->setContentsMargins(EDGE_INSET, 10, EDGE_INSET, 0);
    grid->setHorizontalSpacing(CARD_GAP + CARD_GAP);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(0, 1);

    auto* left_card = card(QStringLiteral("left_card"));
    auto* left = new QVBoxLayout(left_card);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    auto* left_title = text_label(QStringLiteral("ORIGINAL  |  MONOCROM"), FONT_TITLE, C_TITLE);
    left_title->setContentsMargins(CARD_TITLE_LEFT, CARD_TITLE_ABOVE, 0, CARD_TITLE_BELOW);
    left->addWidget(left_title, 0, Qt::AlignLeft | Qt::AlignTop);
    _canvas = new Canvas;
    _canvas->setObjectName(QStringLiteral("canvas"));
    set_background(_canvas, C_CARD);
    auto* canvas_margins = new QVBoxLayout;
    canvas_margins->setContentsMargins(CANVAS_MARGIN, 0, CANVAS_MARGIN, CANVAS_MARGIN);
    canvas_margins->addWidget(_canvas);
    left->addLayout(canvas_margins, 1);
    _canvas_hint_id = _canvas->create_text(QPointF(10, 10),
        QStringLiteral("Obre una foto de signatura"), make_font(FONT_CANVAS_HINT), QColor(C_TEXT2));
    connect(_canvas, &Canvas::pressed, this, [this](QPointF point) { _rect_start_cb(point); });
    connect(_canvas, &Canvas::dragged, this, [this](QPointF point) { _rect_drag_cb(point); });
    connect(_canvas, &Canvas::released, this, [this](QPointF point) { _rect_end_cb(point); });
    connect(_canvas, &Canvas::resized, this, [this] { _on_canvas_resize(); });
    grid->addWidget(left_card, 0, 0);

    // The right card's title, hint and picture overlap in one grid: the title at the top-left of
    // the whole card, the hint at its centre, the picture (added by _show_right) centred in the
    // band below the top tenth.
    _right_card = card(QStringLiteral("right_card"));
    _right_layout = new QGridLayout(_right_card);
    _right_layout->setContentsMargins(0, 0, 0, 0);
    _right_layout->setSpacing(0);
    _right_layout->setRowStretch(0, plumvera::RIGHT_TITLE_SHARE);
    _right_layout->setRowStretch(1, plumvera::RIGHT_PICTURE_SHARE);
    auto* right_title = text_label(QStringLiteral("VECTORIAL  |  SVG"), FONT_TITLE, C_TITLE);
    right_title->setContentsMargins(CARD_TITLE_LEFT, CARD_TITLE_ABOVE, 0, CARD_TITLE_BELOW);
    _right_layout->addWidget(right_title, 0, 0, 2, 1, Qt::AlignLeft | Qt::AlignTop);
    _right_hint = text_label(QStringLiteral("El SVG apareixerà aqui"), FONT_LABEL, C_TEXT2);
    _right_hint->setObjectName(QStringLiteral("right_hint"));
    _right_layout->addWidget(_right_hint, 0, 0, 2, 1, Qt::AlignCenter);
    grid->addWidget(_right_card, 0, 1);

    root->insertWidget(1, _main_area, 1);

    // The control bar: row 1 in the band of its upper 46 pixels, the status line in the band below;
    // its 1-pixel border stays clear of both. On a window too narrow for row 1 (a small laptop
    // screen at 150 % or more) the resolution fields and "Guardar SVG" move to a band of their
    // own below it (_fit_control_bar).
    _control_bar = new QWidget;
    _control_bar->setObjectName(QStringLiteral("control_bar"));
    _control_bar->setAttribute(Qt::WA_StyledBackground);
    _control_bar->setStyleSheet(
        QStringLiteral("QWidget#control_bar { background: %1; border: 1px solid %2; }")
            .arg(qs(C_PANEL), qs(C_BORDER)));
    _control_bar->setFixedHeight(CONTROL_BAR_HEIGHT);
    auto* bands = new QVBoxLayout(_control_bar);
    bands->setContentsMargins(0, BORDER_WIDTH, 0, BORDER_WIDTH);
    bands->setSpacing(0);

    auto* row_widget = new QWidget;
    row_widget->setFixedHeight(ROW_ONE_HEIGHT);
    _row_one = bare_row(row_widget);
    _row_one->setContentsMargins(EDGE_INSET, 0, 0, 0);
    bands->addWidget(row_widget);

    auto* tone_controls = new QWidget;
    auto* tone_row = bare_row(tone_controls);
    _btn_open
        = button(QStringLiteral("btn_open"), QStringLiteral("Obrir Imatge"), C_BTN, C_BTN_HOV);
    connect(_btn_open, &QPushButton::clicked, this, [this] { _open_image(); });
    tone_row->addWidget(_btn_open);
    tone_row->addSpacing(BUTTON_GAP_RIGHT);

    std::tie(_sl_bright, _lbl_bright)
        = _slider(tone_row, QStringLiteral("Brillantor"), -100, 100, 0);
    _sl_bright->setObjectName(QStringLiteral("sl_bright"));
    _lbl_bright->setObjectName(QStringLiteral("lbl_bright"));
    _gap(tone_row, SLIDER_SPACER);
    std::tie(_sl_contrast, _lbl_contrast)
        = _slider(tone_row, QStringLiteral("Contrast"), -100, 100, 0);
    _sl_contrast->setObjectName(QStringLiteral("sl_contrast"));
    _lbl_contrast->setObjectName(QStringLiteral("lbl_contrast"));
    _gap(tone_row, SLIDER_SPACER);

    _btn_vec = button(
        QStringLiteral("btn_vec"), QStringLiteral("Vectoritzar"), C_BTN_RUN, C_BTN_RUN_HOV);
    _btn_vec->setEnabled(false);
    connect(_btn_vec, &QPushButton::clicked, this, [this] { _vectorize(); });
    tone_row->addWidget(_btn_vec);
    tone_row->addSpacing(BUTTON_GAP_RIGHT);
    _row_one->addWidget(tone_controls);
    _row_one->addStretch(1);

    _output_controls = new QWidget;
    auto* output_row = bare_row(_output_controls);
    output_row->addWidget(text_label(QStringLiteral("Res.:"), FONT_SMALL, C_TEXT2));
    output_row->addSpacing(RES_CAPTION_RIGHT + ENTRY_SIDES);
    _ent_w = _entry(output_row, QStringLiteral("1000"));
    _ent_w->setObjectName(QStringLiteral("ent_w"));
    output_row->addSpacing(ENTRY_SIDES + X_SIDES);
    output_row->addWidget(text_label(QStringLiteral("x"), FONT_LABEL, C_TEXT2));
    output_row->addSpacing(X_SIDES + ENTRY_SIDES);
    _ent_h = _entry(output_row, QStringLiteral("400"));
    _ent_h->setObjectName(QStringLiteral("ent_h"));
    output_row->addSpacing(ENTRY_SIDES + PX_LEFT);
    output_row->addWidget(text_label(QStringLiteral("px"), FONT_SMALL, C_TEXT2));
    output_row->addSpacing(PX_RIGHT);

    _btn_save = button(
        QStringLiteral("btn_save"), QStringLiteral("Guardar SVG"), C_BTN_RUN, C_BTN_RUN_HOV);
    _btn_save->setEnabled(false);
    connect(_btn_save, &QPushButton::clicked, this, [this] { _save_svg(); });
    output_row->addWidget(_btn_save);
    output_row->addSpacing(SAVE_GAP_RIGHT - EDGE_INSET);
    _row_one->addWidget(_output_controls);
    _row_one_width
        = tone_controls->sizeHint().width() + _output_controls->sizeHint().width() + EDGE_INSET;

    _row_two = new QWidget;
    _row_two->setFixedHeight(ROW_ONE_HEIGHT);
    auto* row_two = bare_row(_row_two);
    row_two->addStretch(1);
    bands->addWidget(_row_two);
    _row_two->hide();

    auto* status_band = new QWidget;
    status_band->setFixedHeight(ROW_TWO_HEIGHT);
    auto* status_row = bare_row(status_band);
    status_row->setContentsMargins(0, 0, EDGE_INSET, 0);
    _status = text_label(QString(), FONT_STATUS, C_TEXT2);
    _status->setObjectName(QStringLiteral("status"));
    status_row->addWidget(_status, 0, Qt::AlignRight | Qt::AlignVCenter);
    bands->addWidget(status_band);

    root->insertWidget(2, _control_bar);
}

std::pair<QSlider*, QLabel*> App::_slider(
    QBoxLayout* row, const QString& caption, int lo, int hi, int initial)
{
    auto* group = new QWidget;
    set_background(group, C_PANEL);
    auto* layout = bare_row(group);

    layout->addWidget(text_label(caption, FONT_CAPTION, C_TEXT2));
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
                              .arg(qs(C_BORDER), qs(C_SLIDER_PROG), qs(C_BTN_HOV), qs(C_FOCUS)));
    layout->addWidget(slider);
    layout->addSpacing(4);

    auto* value = text_label(
        QString::fromStdString(plumvera::signed_value_text(initial)), FONT_MONO, C_TITLE);
    value->setFixedWidth(VALUE_LABEL_WIDTH);
    layout->addWidget(value);

    connect(slider, &QSlider::valueChanged, this, [this, value](int position) {
        _on_slider(static_cast<double>(position) / SLIDER_STEPS_PER_UNIT, value);
    });
    row->addWidget(group);
    return { slider, value };
}

void App::_gap(QBoxLayout* row, int width)
{
    auto* spacer = new QWidget;
    set_background(spacer, C_PANEL);
    spacer->setFixedWidth(width);
    row->addWidget(spacer);
}

QLineEdit* App::_entry(QBoxLayout* row, const QString& text)
{
    auto* entry = new QLineEdit(text);
    entry->setFixedSize(ENTRY_WIDTH, ENTRY_HEIGHT);
    entry->setFont(make_font(FONT_MONO));
    entry->setAlignment(Qt::AlignCenter);
    entry->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; color: %3; }"
                       "QLineEdit:focus { border: 1px solid %4; }")
            .arg(qs(C_CARD), qs(C_BORDER), qs(C_TEXT), qs(C_FOCUS)));
    row->addWidget(entry);
    return entry;
}

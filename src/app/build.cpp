// The window's build: the header and footer bands, the two panes and the control bar, and the
// wiring of what the parts ask for to the window's actions.
#include "app/app.h"

#include "app/control_bar.h"
#include "app/logo.h"
#include "app/status_texts.h"
#include "app/window_texts.h"
#include "preview/left_pane.h"
#include "preview/right_pane.h"
#include "widgets/handler_guard.h"
#include "widgets/look.h"
#include "widgets/widget_makers.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <optional>

namespace {

constexpr int HEADER_HEIGHT = 80;
constexpr int FOOTER_HEIGHT = 26;
constexpr int EDGE_INSET = 16; // of the main area from the window's sides
constexpr int CARD_GAP = 6; // on each card's inner side
// The header title has 6 pixels of padding inside and 8 of spacing outside, above and below.
constexpr int TITLE_PADDING = 6;
constexpr int TITLE_SPACING = 8;

} // namespace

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

    logo_ = logo_label(LOGO_RESOURCE, devicePixelRatioF());
    logo_->setObjectName(QStringLiteral("logo"));
    logo_->setContentsMargins(16, 10, 16, 10);
    row->addWidget(logo_, 0, Qt::AlignVCenter);

    auto* title = text_label(QStringLiteral("Plumvera"), FONT_HEADER_TITLE, QUIET_TEXT_COLOUR);
    title->setContentsMargins(0, TITLE_PADDING + TITLE_SPACING, 0, TITLE_PADDING + TITLE_SPACING);
    row->addWidget(title, 0, Qt::AlignVCenter);
    row->addStretch(1);

    auto* version = text_label(QStringLiteral("Versio %1     ").arg(text_of(VERSION_TEXT)),
        FONT_HEADER_VERSION, QUIET_TEXT_COLOUR);
    version->setContentsMargins(0, 10, 0, 10);
    row->addWidget(version, 0, Qt::AlignVCenter);

    root->insertWidget(0, header_);
}

void App::build_footer(QBoxLayout* root)
{
    footer_ = band(FOOTER_HEIGHT, FOOTER_BACKGROUND);
    footer_->setObjectName(QStringLiteral("footer"));
    bare_row(footer_)->addWidget(
        text_label(text_of(FOOTER_TEXT), FONT_FOOTER, FOOTER_TEXT_COLOUR), 0, Qt::AlignCenter);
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
    left_pane_ = new LeftPane;
    grid->addWidget(left_pane_, 0, 0);
    right_pane_ = new RightPane;
    grid->addWidget(right_pane_, 0, 1);
    root->insertWidget(1, main_area_, 1);

    control_bar_ = new ControlBar;
    root->insertWidget(2, control_bar_);

    connect(left_pane_, &LeftPane::signature_selected, this,
        [this](plumvera::CropBox box) { propose_offsets_for_signature(box); });
    connect(left_pane_, &LeftPane::selection_changed, this,
        [this](std::optional<plumvera::CropBox> box) { propose_output_size(box); });
    connect(left_pane_, &LeftPane::signature_box_refused, this, [this] { refuse_signature_box(); });
    connect(control_bar_, &ControlBar::offsets_changed, this, [this] { rebuild_working_image(); });
}

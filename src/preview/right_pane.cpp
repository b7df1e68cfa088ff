// The right card: the traced bitmap, fitted to the card.
#include "preview/right_pane.h"

#include "preview/screen_picture.h"
#include "widgets/handler_guard.h"
#include "widgets/look.h"
#include "widgets/widget_makers.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>

RightPane::RightPane(QWidget* parent)
    : QFrame(parent)
{
    style_as_card(this, QStringLiteral("right_card"));
    // The title, the hint and the picture overlap in one grid: the title at the top-left of the
    // whole card, the hint at its centre, the picture centred in the band below the top tenth.
    layout_ = new QGridLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    layout_->setRowStretch(0, plumvera::RIGHT_TITLE_SHARE);
    layout_->setRowStretch(1, plumvera::RIGHT_PICTURE_SHARE);
    title_ = card_title(QStringLiteral("VECTORIAL  |  SVG"));
    title_->setObjectName(QStringLiteral("right_title"));
    layout_->addWidget(title_, 0, 0, 2, 1, Qt::AlignLeft | Qt::AlignTop);
    // On a short card the title takes more than the top tenth: the picture's band starts below it.
    layout_->setRowMinimumHeight(0, title_->sizeHint().height());
    hint_ = text_label(QStringLiteral("El SVG apareixerà aqui"), FONT_LABEL, QUIET_TEXT_COLOUR);
    hint_->setObjectName(QStringLiteral("right_hint"));
    layout_->addWidget(hint_, 0, 0, 2, 1, Qt::AlignCenter);
    picture_ = new QLabel;
    picture_->setObjectName(QStringLiteral("right_picture"));
    // The picture takes the card's size as it is; its own size must not widen the card.
    picture_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    picture_->setAlignment(Qt::AlignCenter);
    picture_->setFrameShape(QFrame::NoFrame);
    picture_->setFocusPolicy(Qt::NoFocus);
    picture_->setStyleSheet(
        QStringLiteral("QLabel { background: %1; border: none; }").arg(text_of(CARD_BACKGROUND)));
    layout_->addWidget(picture_, 1, 0, Qt::AlignCenter);
    picture_->hide();
}

void RightPane::show_bitmap(const cv::Mat& bitmap)
{
    QCoreApplication::sendPostedEvents(this, QEvent::LayoutRequest);
    const plumvera::Size size = plumvera::fit_right_picture(
        size_of(bitmap), reported_size(this), title_->sizeHint().height());
    // A resize that leaves this bitmap's fitted size as it is has nothing to redo.
    if (bitmap.data == bitmap_.data && !picture_->isHidden()
        && picture_->pixmap().deviceIndependentSize().toSize() == QSize(size.width, size.height))
        return;
    const QPixmap picture = QPixmap::fromImage(screen_picture(bitmap, size, devicePixelRatioF()));

    bitmap_ = bitmap;
    hint_->hide();
    picture_->setPixmap(picture);
    picture_->show();
    layout_->activate();
}

void RightPane::clear()
{
    picture_->hide();
    picture_->clear();
    bitmap_ = cv::Mat();
    hint_->show();
}

void RightPane::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    fit_to_card();
}

void RightPane::fit_to_card()
{
    guarded([this] {
        if (!bitmap_.empty())
            show_bitmap(bitmap_);
    });
}

// The two preview panes: the working image on the left canvas, the traced bitmap on the right card.
#include "app/app.h"

#include "app/look.h"
#include "preview/qt_image.h"
#include "processing/display_image.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>

namespace {

constexpr int FALLBACK_WIDTH = 540;
constexpr int FALLBACK_HEIGHT = 360;
const QString PICTURE_TAG = QStringLiteral("img");

plumvera::Size reported_size(const QWidget* widget)
{
    return { widget->width() > 0 ? widget->width() : FALLBACK_WIDTH,
        widget->height() > 0 ? widget->height() : FALLBACK_HEIGHT };
}

plumvera::Size size_of(const cv::Mat& image)
{
    return { image.cols, image.rows };
}

// A copy of the image for showing at a logical size, with as many pixels as the screen shows
// there, marked with its device pixel ratio.
QImage screen_picture(const cv::Mat& image, plumvera::Size logical, double ratio)
{
    const plumvera::Size device = plumvera::device_pixels(logical, ratio, size_of(image));
    QImage picture
        = to_qimage(plumvera::resize_for_display(image, cv::Size(device.width, device.height)));
    picture.setDevicePixelRatio(static_cast<double>(device.width) / logical.width);
    return picture;
}

} // namespace

void App::show_left(const cv::Mat& gray)
{
    const auto [thumbnail, picture] = left_picture(gray);
    place_left(thumbnail, picture);
}

std::pair<plumvera::Thumbnail, QImage> App::left_picture(const cv::Mat& gray)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const plumvera::Thumbnail thumbnail
        = plumvera::place_left_thumbnail(size_of(gray), reported_size(canvas_));
    return { thumbnail, screen_picture(gray, thumbnail.size, canvas_->devicePixelRatioF()) };
}

void App::place_left(const plumvera::Thumbnail& thumbnail, const QImage& picture)
{
    picture_offset_ = thumbnail.offset;
    picture_size_ = thumbnail.size;

    canvas_->delete_tagged(PICTURE_TAG);
    if (canvas_hint_id_) {
        canvas_->delete_item(*canvas_hint_id_);
        canvas_hint_id_.reset();
    }
    canvas_->create_picture(QPointF(picture_offset_.x, picture_offset_.y), picture,
        QSizeF(picture_size_.width, picture_size_.height), PICTURE_TAG);
    if (selection_outline_id_)
        canvas_->raise_item(*selection_outline_id_);
}

void App::show_right(const cv::Mat& bitmap)
{
    QCoreApplication::sendPostedEvents(right_card_, QEvent::LayoutRequest);
    const plumvera::Size card = reported_size(right_card_);
    const plumvera::Size size = plumvera::fit_right_picture(size_of(bitmap), card);
    // A resize that leaves this bitmap's fitted size as it is has nothing to redo.
    if (bitmap.data == right_bitmap_.data && !right_images_.empty()
        && right_images_.back()->pixmap().deviceIndependentSize().toSize()
            == QSize(size.width, size.height))
        return;
    right_bitmap_ = bitmap;
    const QPixmap picture
        = QPixmap::fromImage(screen_picture(bitmap, size, right_card_->devicePixelRatioF()));

    for (QLabel* old : right_images_)
        delete old;
    right_images_.clear();
    right_hint_->hide();

    auto* label = new QLabel(right_card_);
    // The picture takes the card's size as it is; its own size must not widen the card.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(picture);
    label->setFrameShape(QFrame::NoFrame);
    label->setFocusPolicy(Qt::NoFocus);
    label->setStyleSheet(QStringLiteral("QLabel { background: %1; border: none; }")
                             .arg(QString::fromUtf8(CARD_BACKGROUND)));
    right_layout_->addWidget(label, 1, 0, Qt::AlignCenter);
    right_layout_->activate();
    label->show();
    right_images_.push_back(label);
}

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

void App::_show_left(const cv::Mat& gray)
{
    const auto [thumbnail, picture] = _left_picture(gray);
    _place_left(thumbnail, picture);
}

std::pair<plumvera::Thumbnail, QImage> App::_left_picture(const cv::Mat& gray)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const plumvera::Thumbnail thumbnail
        = plumvera::place_left_thumbnail(size_of(gray), reported_size(_canvas));
    return { thumbnail, screen_picture(gray, thumbnail.size, _canvas->devicePixelRatioF()) };
}

void App::_place_left(const plumvera::Thumbnail& thumbnail, const QImage& picture)
{
    _thumb_offset = thumbnail.offset;
    _thumb_size = thumbnail.size;

    _canvas->delete_tagged(PICTURE_TAG);
    if (_canvas_hint_id) {
        _canvas->delete_item(*_canvas_hint_id);
        _canvas_hint_id.reset();
    }
    _canvas->create_picture(QPointF(_thumb_offset.x, _thumb_offset.y), picture,
        QSizeF(_thumb_size.width, _thumb_size.height), PICTURE_TAG);
    if (_rect_id)
        _canvas->raise_item(*_rect_id);
}

void App::_show_right(const cv::Mat& bitmap)
{
    QCoreApplication::sendPostedEvents(_right_card, QEvent::LayoutRequest);
    const plumvera::Size card = reported_size(_right_card);
    const plumvera::Size size = plumvera::fit_right_picture(size_of(bitmap), card);
    // A resize that leaves this bitmap's fitted size as it is has nothing to redo.
    if (bitmap.data == _right_bitmap.data && !_right_images.empty()
        && _right_images.back()->pixmap().deviceIndependentSize().toSize()
            == QSize(size.width, size.height))
        return;
    _right_bitmap = bitmap;
    const QPixmap picture
        = QPixmap::fromImage(screen_picture(bitmap, size, _right_card->devicePixelRatioF()));

    for (QLabel* old : _right_images)
        delete old;
    _right_images.clear();
    _right_hint->hide();

    auto* label = new QLabel(_right_card);
    // The picture takes the card's size as it is; its own size must not widen the card.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(picture);
    label->setFrameShape(QFrame::NoFrame);
    label->setFocusPolicy(Qt::NoFocus);
    label->setStyleSheet(
        QStringLiteral("QLabel { background: %1; border: none; }").arg(QString::fromUtf8(C_CARD)));
    _right_layout->addWidget(label, 1, 0, Qt::AlignCenter);
    _right_layout->activate();
    label->show();
    _right_images.push_back(label);
}

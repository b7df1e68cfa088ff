#include "preview/screen_picture.h"

#include "preview/display_image.h"
#include "widgets/qt_image.h"

#include <QWidget>

namespace {

constexpr int FALLBACK_WIDTH = 540;
constexpr int FALLBACK_HEIGHT = 360;

} // namespace

plumvera::Size reported_size(const QWidget* widget)
{
    return { widget->width() > 0 ? widget->width() : FALLBACK_WIDTH,
        widget->height() > 0 ? widget->height() : FALLBACK_HEIGHT };
}

QImage screen_picture(const cv::Mat& image, plumvera::Size logical, double ratio)
{
    const plumvera::Size device = plumvera::device_pixels(logical, ratio, size_of(image));
    QImage picture
        = to_qimage(plumvera::resize_for_display(image, cv::Size(device.width, device.height)));
    // The ratio comes from the pixels really made: 150 pixels for a logical width of 100 give 1.5
    // even on a screen of ratio 2.
    picture.setDevicePixelRatio(static_cast<double>(device.width) / logical.width);
    return picture;
}

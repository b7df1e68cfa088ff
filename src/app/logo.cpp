#include "app/logo.h"

#include "preview/display_image.h"
#include "widgets/look.h"
#include "widgets/qt_image.h"
#include "widgets/widget_makers.h"

#include <QImage>
#include <QLabel>

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>

std::optional<QPixmap> load_logo(const QString& file, double device_pixel_ratio)
{
    // Qt's own PNG reader: the image codecs module, loaded late to keep the start short, is not
    // needed for the logo.
    QImage logo(file);
    if (logo.isNull())
        return std::nullopt;
    logo.convertTo(QImage::Format_RGBA8888);
    const cv::Mat rgba(logo.height(), logo.width(), CV_8UC4, logo.bits(),
        static_cast<std::size_t>(logo.bytesPerLine()));
    const int device_height
        = std::max(LOGO_HEIGHT, static_cast<int>(std::lround(LOGO_HEIGHT * device_pixel_ratio)));
    QPixmap scaled = QPixmap::fromImage(to_qimage(plumvera::scale_to_height(rgba, device_height)));
    scaled.setDevicePixelRatio(static_cast<double>(device_height) / LOGO_HEIGHT);
    return scaled;
}

QLabel* logo_label(const QString& file, double device_pixel_ratio)
{
    if (const auto logo = load_logo(file, device_pixel_ratio)) {
        auto* label = new QLabel;
        label->setPixmap(*logo);
        return label;
    }
    return text_label(QStringLiteral("TERVASK"), FONT_HEADER_FALLBACK, TEXT_COLOUR);
}

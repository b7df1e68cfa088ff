/*
 * Wraps a matrix's pixels in a QImage and returns a deep copy.
 */
#include "widgets/qt_image.h"

QImage to_qimage(const cv::Mat& image)
{
    QImage::Format format = QImage::Format_Invalid;
    switch (image.type()) {
    case CV_8UC1:
        format = QImage::Format_Grayscale8;
        break;
    case CV_8UC3:
        format = QImage::Format_RGB888;
        break;
    case CV_8UC4:
        format = QImage::Format_RGBA8888;
        break;
    default:
        CV_Error(
            cv::Error::StsUnsupportedFormat, "only 8-bit gray, RGB and RGBA images can be shown");
    }
    // The matrix's own row step is passed, as QImage would otherwise assume four-byte alignment: 8
    // bytes for 5 gray pixels.
    const QImage view(
        image.data, image.cols, image.rows, static_cast<qsizetype>(image.step), format);
    return view.copy();
}

/*
 * Turns 3 x 5 matrices of one, three and four channels into QImages and checks format, size and
 * ownership of the pixels.
 */
#include "widgets/qt_image.h"

#include <gtest/gtest.h>

namespace {

TEST(QtImage, CopiesThePixels)
{
    struct Case
    {
        int type;
        QImage::Format format;
    };
    const Case cases[] = { { .type = CV_8UC1, .format = QImage::Format_Grayscale8 },
        { .type = CV_8UC3, .format = QImage::Format_RGB888 },
        { .type = CV_8UC4, .format = QImage::Format_RGBA8888 } };
    for (const auto& c : cases) {
        cv::Mat image(3, 5, c.type, cv::Scalar(10, 20, 30, 40));
        const QImage converted = to_qimage(image);
        EXPECT_EQ(converted.format(), c.format);
        EXPECT_EQ(converted.size(), QSize(5, 3));
        EXPECT_NE(
            static_cast<const void*>(converted.constBits()), static_cast<const void*>(image.data));
        const int first = converted.constBits()[0];
        image.setTo(cv::Scalar::all(99));
        // The matrix now holds 99 throughout; a QImage that borrowed its memory would show 99 here
        // instead of the 10 it was made from.
        EXPECT_EQ(converted.constBits()[0], first);
        EXPECT_EQ(first, 10);
    }
}

} // namespace

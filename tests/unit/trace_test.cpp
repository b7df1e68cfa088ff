#include "processing/error.h"
#include "processing/trace.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <string>

using namespace plumvera;

namespace {

const std::string OPEN = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 ";

cv::Mat page(int width, int height)
{
    return cv::Mat(height, width, CV_8UC1, cv::Scalar(255));
}

void ink(cv::Mat& image, cv::Rect area, int level = 0)
{
    image(area).setTo(cv::Scalar(level));
}

int count_of(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The clean-up as OpenCV's calls spell it: invert the bitmap, blur 3 x 3, re-threshold at 127.
cv::Mat cleaned_by_opencv(const cv::Mat& gray)
{
    cv::Mat bitmap;
    cv::threshold(gray, bitmap, 127, 255, cv::THRESH_BINARY);
    cv::Mat inverted;
    cv::bitwise_not(bitmap, inverted);
    cv::Mat blurred;
    cv::GaussianBlur(inverted, blurred, cv::Size(3, 3), 0);
    cv::Mat ink;
    cv::threshold(blurred, ink, 127, 255, cv::THRESH_BINARY);
    return ink;
}

TEST(CleanedInk, EqualsTheBlurAndRethresholdOfOpenCV)
{
    const cv::Size sizes[]
        = { { 1, 1 }, { 1, 9 }, { 9, 1 }, { 2, 2 }, { 3, 5 }, { 131, 67 }, { 640, 480 } };
    cv::RNG random(7);
    for (const cv::Size size : sizes) {
        for (const int ink_percent : { 10, 50, 90 }) {
            SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height) + ", "
                + std::to_string(ink_percent) + " % ink");
            cv::Mat levels(size, CV_8UC1);
            random.fill(levels, cv::RNG::UNIFORM, 0, 100);
            cv::Mat gray = (levels >= ink_percent) & 255;
            EXPECT_EQ(cv::norm(cleaned_ink(gray), cleaned_by_opencv(gray), cv::NORM_INF), 0);
        }
    }
}

TEST(Trace, BlankPageGivesAnEmptyMiddleLineAndAWhiteBitmap)
{
    const TraceResult result = trace(page(100, 50));
    EXPECT_EQ(result.document, OPEN + "100 50\">\n\n</svg>");
    EXPECT_EQ(result.subpaths, 0);
    EXPECT_EQ(cv::countNonZero(result.bitmap != 255), 0);
}

TEST(Trace, SquareGivesOneSubpathAlongItsPixelEdges)
{
    cv::Mat image = page(60, 40);
    ink(image, { 10, 10, 20, 20 });
    const TraceResult result = trace(image);
    EXPECT_EQ(result.document,
        OPEN
            + "60 40\">\n  <path d=\"M 10,10 L 30,10 L 30,30 L 10,30 Z\" fill=\"black\" "
              "fill-rule=\"evenodd\"/>\n</svg>");
    EXPECT_EQ(result.subpaths, 1);
}

TEST(Trace, BitmapSplitsAt128)
{
    cv::Mat image = page(4, 1);
    image.at<uchar>(0, 0) = 127;
    image.at<uchar>(0, 1) = 128;
    image.at<uchar>(0, 2) = 0;
    const TraceResult result = trace(image);
    EXPECT_EQ(result.bitmap.at<uchar>(0, 0), 0);
    EXPECT_EQ(result.bitmap.at<uchar>(0, 1), 255);
    EXPECT_EQ(result.bitmap.at<uchar>(0, 2), 0);
    EXPECT_EQ(result.bitmap.at<uchar>(0, 3), 255);
}

TEST(Trace, RingKeepsItsHoleAsASecondSubpath)
{
    cv::Mat image = page(80, 80);
    cv::circle(image, { 40, 40 }, 25, cv::Scalar(0), cv::FILLED);
    cv::circle(image, { 40, 40 }, 12, cv::Scalar(255), cv::FILLED);
    const TraceResult result = trace(image);
    EXPECT_EQ(result.subpaths, 2);
    EXPECT_EQ(count_of(result.document, "M "), 2);
    EXPECT_EQ(count_of(result.document, " Z"), 2);
    EXPECT_EQ(count_of(result.document, "fill-rule=\"evenodd\""), 1);
}

TEST(Trace, AreaLimitDropsSpecksAndKeepsBlobsAtTheLimit)
{
    struct Case
    {
        const char* what;
        cv::Size image;
        cv::Rect blob;
        int subpaths;
    };
    const Case cases[] = {
        { "one dark pixel is blurred away", { 100, 100 }, { 50, 50, 1, 1 }, 0 },
        { "3 x 3 blob: contour area 4, below 6", { 100, 100 }, { 50, 50, 3, 3 }, 0 },
        { "3 x 4 blob: contour area 6, at the limit", { 100, 100 }, { 50, 50, 3, 4 }, 1 },
        { "the limit grows with the image: 48 on 3000 x 2000", { 3000, 2000 }, { 50, 50, 7, 8 },
            0 },
        { "and a blob of area 48 stays", { 3000, 2000 }, { 50, 50, 7, 9 }, 1 },
    };
    for (const auto& c : cases) {
        cv::Mat image = page(c.image.width, c.image.height);
        ink(image, c.blob);
        EXPECT_EQ(trace(image).subpaths, c.subpaths) << c.what;
    }
}

TEST(Trace, HolesBelowTheAreaLimitAreFilled)
{
    cv::Mat small_hole = page(60, 60);
    ink(small_hole, { 10, 10, 40, 40 });
    small_hole(cv::Rect(28, 28, 2, 2)).setTo(cv::Scalar(255));
    EXPECT_EQ(trace(small_hole).subpaths, 1);

    cv::Mat big_hole = page(60, 60);
    ink(big_hole, { 10, 10, 40, 40 });
    big_hole(cv::Rect(25, 25, 6, 6)).setTo(cv::Scalar(255));
    EXPECT_EQ(trace(big_hole).subpaths, 2);
}

TEST(Trace, CropBoxSetsTheViewBoxAndShiftsTheCoordinates)
{
    cv::Mat image = page(400, 300);
    ink(image, { 110, 60, 20, 20 });
    ink(image, { 350, 250, 20, 20 }); // outside the box
    const TraceResult result = trace(image, CropBox { 100, 50, 300, 130 });
    EXPECT_EQ(result.document,
        OPEN
            + "200 80\">\n  <path d=\"M 10,10 L 30,10 L 30,30 L 10,30 Z\" fill=\"black\" "
              "fill-rule=\"evenodd\"/>\n</svg>");
    EXPECT_EQ(result.bitmap.size(), cv::Size(200, 80));
}

TEST(Trace, RefusesACropBoxOutsideTheImage)
{
    const cv::Mat image = page(40, 30);
    const CropBox bad[]
        = { { 0, 0, 41, 30 }, { -1, 0, 10, 10 }, { 5, 5, 5, 10 }, { 0, 20, 10, 31 } };
    for (const auto& box : bad)
        EXPECT_THROW(trace(image, box), Error);
    EXPECT_NO_THROW(trace(image, CropBox { 0, 0, 40, 30 }));
}

} // namespace

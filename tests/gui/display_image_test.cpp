#include "preview/display_image.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

using namespace plumvera;

namespace {

TEST(DisplayImage, ComesOutAtTheAskedSizeAndKeepsFlatLevels)
{
    const cv::Size sizes[]
        = { { 424, 318 }, { 444, 333 }, { 400, 300 }, { 4000, 3000 }, { 1, 1 }, { 3999, 7 } };
    const cv::Mat flat(3000, 4000, CV_8UC1, cv::Scalar(77));
    for (const cv::Size& size : sizes) {
        const cv::Mat scaled = resize_for_display(flat, size);
        EXPECT_EQ(scaled.size(), size);
        EXPECT_EQ(cv::norm(scaled, cv::Mat(size, CV_8UC1, cv::Scalar(77)), cv::NORM_INF), 0)
            << size;
    }
}

TEST(DisplayImage, LargeReductionsAverageWholeBlocksAsOpenCVDoes)
{
    cv::Mat noise(3000, 4000, CV_8UC1);
    cv::RNG(5).fill(noise, cv::RNG::UNIFORM, 0, 256);
    const cv::Size size(430, 323); // a factor of 9 first, then Lanczos
    cv::Mat blocks;
    cv::resize(noise(cv::Rect(0, 0, 444 * 9, 333 * 9)), blocks, { 444, 333 }, 0, 0, cv::INTER_AREA);
    cv::Mat expected;
    cv::resize(blocks, expected, size, 0, 0, cv::INTER_LANCZOS4);
    // Halves may round the other way before the Lanczos pass.
    EXPECT_LE(cv::norm(resize_for_display(noise, size), expected, cv::NORM_INF), 1);
}

TEST(DisplayImage, IsACopy)
{
    cv::Mat image(10, 10, CV_8UC1, cv::Scalar(5));
    const cv::Mat same_size = resize_for_display(image, image.size());
    image.setTo(cv::Scalar(200));
    EXPECT_EQ(same_size.at<uchar>(0, 0), 5);
}

TEST(DisplayImage, LogoScaledToHeightWithWidthTruncated)
{
    const cv::Mat logo(150, 400, CV_8UC4, cv::Scalar(1, 2, 3, 255));
    EXPECT_EQ(scale_to_height(logo, 60).size(), cv::Size(160, 60));
    EXPECT_EQ(scale_to_height(cv::Mat(7, 10, CV_8UC3), 60).size(), cv::Size(85, 60)); // 85.7
}

} // namespace

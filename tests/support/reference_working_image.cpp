#include "reference_working_image.h"

#include "rgb_road.h"
#include "tone/level_lookup.h"
#include "tone/sharpening.h"
#include "tone/tone_map.h"
#include "tone/working_image.h"

#include <opencv2/imgproc.hpp>

namespace plumvera::testing {

cv::Mat reference_working_image(const cv::Mat& rgb, int brightness, int contrast)
{
    cv::Mat gray;
    cv::cvtColor(rgb, gray, cv::COLOR_RGB2GRAY);

    // Zero skips the step altogether, as it does for contrast below.
    if (brightness != 0) {
        cv::Mat brighter(gray.size(), CV_8UC1);
        for (int y = 0; y < gray.rows; ++y)
            for (int x = 0; x < gray.cols; ++x)
                brighter.at<uchar>(y, x) = brightness_level(gray.at<uchar>(y, x), brightness);
        gray = brighter;
    }

    if (contrast != 0) {
        // The mean is taken after brightness, over the whole image; swapping the two steps would
        // change the result.
        std::uint64_t sum = 0;
        for (int y = 0; y < gray.rows; ++y)
            for (int x = 0; x < gray.cols; ++x)
                sum += gray.at<uchar>(y, x);
        const double mean = static_cast<double>(sum) / static_cast<double>(gray.total());
        cv::Mat contrasted(gray.size(), CV_8UC1);
        for (int y = 0; y < gray.rows; ++y)
            for (int x = 0; x < gray.cols; ++x)
                contrasted.at<uchar>(y, x) = contrast_level(gray.at<uchar>(y, x), mean, contrast);
        gray = contrasted;
    }

    // The weighted sums of the 5 x 5 binomial blur, exact in float, from OpenCV's own filter.
    const cv::Mat binomial = (cv::Mat_<float>(5, 1) << 1, 4, 6, 4, 1);
    // The weights add up to 16 each way and are not divided out: a flat level of 100 gives sums of
    // 25600, and blurred_level takes the sum in that form.
    cv::Mat sums;
    cv::sepFilter2D(
        gray, sums, CV_32F, binomial, binomial, cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
    cv::Mat sharpened(gray.size(), CV_8UC1);
    for (int y = 0; y < gray.rows; ++y)
        for (int x = 0; x < gray.cols; ++x)
            sharpened.at<uchar>(y, x) = unsharp_level(
                gray.at<uchar>(y, x), blurred_level(static_cast<int>(sums.at<float>(y, x))));
    return sharpened;
}

} // namespace plumvera::testing

#include "handwriting.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <vector>

namespace plumvera::testing {

namespace {

constexpr int PAGE_WIDTH = 900;
constexpr int PAGE_HEIGHT = 300;
// Fractional pixel positions for the anti-aliased pen.
constexpr int SUBPIXEL_BITS = 4;
constexpr double SUBPIXEL = 1 << SUBPIXEL_BITS;

cv::Point subpixel(double x, double y)
{
    return { static_cast<int>(std::lround(x * SUBPIXEL)),
        static_cast<int>(std::lround(y * SUBPIXEL)) };
}

} // namespace

cv::Mat handwriting(int stroke_width, double scale)
{
    const cv::Size size(
        static_cast<int>(PAGE_WIDTH * scale), static_cast<int>(PAGE_HEIGHT * scale));
    cv::Mat page(size, CV_8UC1, cv::Scalar(255));
    const cv::Scalar ink(0);

    // A prolate cycloid: the pen runs on while it turns, so every turn is a loop.
    std::vector<cv::Point> cursive;
    const double advance = 9.0 * scale;
    const double radius = 38.0 * scale;
    for (double t = 0; t < 11 * 2 * CV_PI; t += 0.02) {
        const double x = 40 * scale + advance * t - radius * std::sin(t) + 0.5 * radius;
        const double y = 150 * scale - radius * std::cos(t) + 12 * scale * std::sin(t / 5);
        cursive.push_back(subpixel(x, y));
    }
    cv::polylines(page, cursive, false, ink, stroke_width, cv::LINE_AA, SUBPIXEL_BITS);

    // A letter o and the dots of two i's.
    cv::ellipse(page, subpixel(800 * scale, 150 * scale),
        cv::Size(static_cast<int>(30 * scale * SUBPIXEL), static_cast<int>(40 * scale * SUBPIXEL)),
        0, 0, 360, ink, stroke_width, cv::LINE_AA, SUBPIXEL_BITS);
    for (const double x : { 300.0, 520.0 })
        cv::circle(page, subpixel(x * scale, 60 * scale),
            static_cast<int>(std::max(2, stroke_width) * SUBPIXEL), ink, cv::FILLED, cv::LINE_AA,
            SUBPIXEL_BITS);
    return page;
}

} // namespace plumvera::testing

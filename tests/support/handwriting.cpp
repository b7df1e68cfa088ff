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

// Places the plain drawing's coordinates on a page magnified m times. OpenCV puts a pixel's
// centre at its whole-number coordinate, so the centres move, not only the scale.
struct Magnified
{
    int m = 1;

    double at(double coordinate) const { return (coordinate + 0.5) * m - 0.5; }
    cv::Point subpixel(double x, double y) const
    {
        return { static_cast<int>(std::lround(at(x) * SUBPIXEL)),
            static_cast<int>(std::lround(at(y) * SUBPIXEL)) };
    }
    int length(double pixels) const { return static_cast<int>(std::lround(pixels * m * SUBPIXEL)); }
};

} // namespace

cv::Mat handwriting(int stroke_width, double scale, int magnification)
{
    const Magnified page_at { magnification };
    const cv::Size size(static_cast<int>(PAGE_WIDTH * scale) * magnification,
        static_cast<int>(PAGE_HEIGHT * scale) * magnification);
    const int pen = stroke_width * magnification;
    cv::Mat page(size, CV_8UC1, cv::Scalar(255));
    const cv::Scalar ink(0);

    // A prolate cycloid: the pen runs on while it turns, so every turn is a loop.
    std::vector<cv::Point> cursive;
    const double advance = 9.0 * scale;
    const double radius = 38.0 * scale;
    for (double t = 0; t < 11 * 2 * CV_PI; t += 0.02) {
        const double x = 40 * scale + advance * t - radius * std::sin(t) + 0.5 * radius;
        const double y = 150 * scale - radius * std::cos(t) + 12 * scale * std::sin(t / 5);
        cursive.push_back(page_at.subpixel(x, y));
    }
    cv::polylines(page, cursive, false, ink, pen, cv::LINE_AA, SUBPIXEL_BITS);

    // A letter o and the dots of two i's.
    cv::ellipse(page, page_at.subpixel(800 * scale, 150 * scale),
        cv::Size(page_at.length(30 * scale), page_at.length(40 * scale)), 0, 0, 360, ink, pen,
        cv::LINE_AA, SUBPIXEL_BITS);
    for (const double x : { 300.0, 520.0 })
        cv::circle(page, page_at.subpixel(x * scale, 60 * scale),
            page_at.length(std::max(2, stroke_width)), ink, cv::FILLED, cv::LINE_AA, SUBPIXEL_BITS);
    return page;
}

} // namespace plumvera::testing

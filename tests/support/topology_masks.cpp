/*
 * Draws small masks by hand, with OpenCV's shapes and from seeded noise, and returns them as a
 * named list for outline tests. Each starts from its own blank paper, except the one that is ink
 * throughout, and nothing depends on outside state, so the list is the same on every call.
 */
#include "topology_masks.h"

#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <random>

namespace plumvera::testing {

namespace {

cv::Mat paper(cv::Size size)
{
    return cv::Mat(size, CV_8UC1, cv::Scalar(0));
}

// Takes the generator's raw numbers, whose sequence the C++ standard fixes, so a seed gives the
// same mask with every standard library. With percent 20, remainders 0 to 19 become ink.
cv::Mat random_pixels(int width, int height, unsigned seed, int percent)
{
    std::mt19937 random(seed);
    cv::Mat ink = paper({ width, height });
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ink.at<std::uint8_t>(y, x) = static_cast<int>(random() % 100) < percent ? 255 : 0;
    return ink;
}

} // namespace

std::vector<TopologyMask> topology_masks()
{
    const cv::Scalar ink(255);
    std::vector<TopologyMask> masks;

    cv::Mat one = paper({ 5, 5 });
    one.at<std::uint8_t>(2, 2) = 255;
    // The list copies only the Mat's header and shares its pixels, so drawing on a mask after this
    // would change the listed one.
    masks.push_back({ "one pixel", one });

    cv::Mat corners = paper({ 6, 6 });
    corners.at<std::uint8_t>(1, 1) = corners.at<std::uint8_t>(2, 2) = 255;
    corners.at<std::uint8_t>(1, 4) = corners.at<std::uint8_t>(2, 3) = 255;
    masks.push_back({ "pixels touching only at corners, both ways", corners });

    // Painted from the outside in: each smaller disc overwrites the middle of the one before, so
    // the order matters.
    cv::Mat ring = paper({ 40, 40 });
    cv::circle(ring, { 20, 20 }, 15, ink, cv::FILLED);
    cv::circle(ring, { 20, 20 }, 9, cv::Scalar(0), cv::FILLED);
    cv::circle(ring, { 20, 20 }, 3, ink, cv::FILLED);
    masks.push_back({ "a ring with an island in its hole", ring });

    cv::Mat lines = paper({ 30, 30 });
    cv::line(lines, { 2, 2 }, { 27, 20 }, ink, 1, cv::LINE_8);
    cv::line(lines, { 5, 25 }, { 25, 25 }, ink, 1, cv::LINE_8);
    masks.push_back({ "one-pixel lines, diagonal and straight", lines });

    // This constructor takes rows before columns, so the mask is 9 wide and 7 high, while paper
    // takes width first.
    masks.push_back({ "ink all over the image", cv::Mat(7, 9, CV_8UC1, ink) });

    cv::Mat frame = paper({ 12, 9 });
    cv::rectangle(frame, { 0, 0 }, { 11, 8 }, ink, 1, cv::LINE_8);
    // With the corner pixel gone, its two neighbours in the frame meet only diagonally.
    frame.at<std::uint8_t>(0, 0) = frame.at<std::uint8_t>(8, 11) = 0;
    // Column 10 lies just inside the right edge, so this pixel thickens the frame there.
    frame.at<std::uint8_t>(4, 10) = 255;
    masks.push_back({ "ink along every edge of the image, broken at two corners", frame });

    cv::Mat checkerboard = paper({ 8, 8 });
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            checkerboard.at<std::uint8_t>(y, x) = (x + y) % 2 ? 255 : 0;
    masks.push_back({ "a checkerboard, where every corner is a diagonal meeting", checkerboard });

    masks.push_back({ "sparse noise", random_pixels(64, 48, 1, 20) });
    masks.push_back({ "half ink noise", random_pixels(64, 48, 2, 50) });
    masks.push_back({ "dense noise with many holes", random_pixels(64, 48, 3, 80) });

    cv::Mat stroke = paper({ 120, 80 });
    cv::ellipse(stroke, { 60, 40 }, { 40, 25 }, 20, 0, 330, ink, 6, cv::LINE_8);
    masks.push_back({ "a thick stroke with a loop", stroke });
    return masks;
}

} // namespace plumvera::testing

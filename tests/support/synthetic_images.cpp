#include "synthetic_images.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <random>
#include <vector>

namespace plumvera::testing {

namespace {

cv::Point2d bezier(const cv::Point2d p[4], double t)
{
    const double u = 1 - t;
    return u * u * u * p[0] + 3 * u * u * t * p[1] + 3 * u * t * t * p[2] + t * t * t * p[3];
}

} // namespace

cv::Mat signature_photo(int width, int height, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);

    // Paper lit from one corner, slightly warm.
    cv::Mat photo(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y) {
        auto* row = photo.ptr<cv::Vec3b>(y);
        for (int x = 0; x < width; ++x) {
            const double light
                = 0.78 + 0.14 * (1.0 - double(x) / width) * (1.0 - 0.5 * double(y) / height);
            row[x] = cv::Vec3b(cv::saturate_cast<uchar>(255 * light),
                cv::saturate_cast<uchar>(248 * light), cv::saturate_cast<uchar>(236 * light));
        }
    }

    const double scale = std::min(width, height) / 1000.0;
    const cv::Scalar ink(30, 38, 92);
    // A faint printed line under the signature.
    cv::line(photo, cv::Point(int(width * 0.15), int(height * 0.72)),
        cv::Point(int(width * 0.85), int(height * 0.72)), cv::Scalar(150, 150, 150),
        std::max(1, int(2 * scale)), cv::LINE_AA);

    // Pen strokes: a chain of Bezier curves sweeping across the middle, with loops.
    cv::Point2d cursor(width * 0.2, height * 0.55);
    const int strokes = 9;
    for (int s = 0; s < strokes; ++s) {
        cv::Point2d p[4];
        p[0] = cursor;
        const double advance = width * 0.6 / strokes;
        p[3] = cv::Point2d(cursor.x + advance, height * (0.42 + 0.2 * unit(random)));
        p[1] = cv::Point2d(
            p[0].x + advance * (1.5 * unit(random) - 0.2), height * (0.15 + 0.3 * unit(random)));
        p[2] = cv::Point2d(
            p[3].x - advance * (1.5 * unit(random) - 0.2), height * (0.55 + 0.3 * unit(random)));
        const int steps = 120;
        cv::Point2d previous = p[0];
        for (int i = 1; i <= steps; ++i) {
            const double t = double(i) / steps;
            const cv::Point2d point = bezier(p, t);
            const int thickness
                = std::max(1, int(std::lround(scale * (3.0 + 3.0 * std::sin(3.14159 * t)))));
            cv::line(photo, previous, point, ink, thickness, cv::LINE_AA);
            previous = point;
        }
        cursor = p[3];
    }
    // A closed loop, so the trace has a hole to keep.
    cv::ellipse(photo, cv::Point(int(width * 0.3), int(height * 0.45)),
        cv::Size(int(60 * scale), int(40 * scale)), 20, 0, 360, ink, std::max(1, int(5 * scale)),
        cv::LINE_AA);

    cv::Mat noise(photo.size(), CV_16SC3);
    cv::randn(noise, cv::Scalar::all(0), cv::Scalar::all(4));
    cv::Mat noisy;
    photo.convertTo(noisy, CV_16SC3);
    noisy += noise;
    noisy.convertTo(photo, CV_8UC3);
    cv::GaussianBlur(photo, photo, cv::Size(3, 3), 0.6);
    return photo;
}

namespace {

// A phone's sensor on a photo: slightly out of focus, fine grain in every channel and blotchy
// colour noise, as in dim offices.
cv::Mat as_the_phone_sees_it(cv::Mat photo, unsigned seed)
{
    cv::GaussianBlur(photo, photo, cv::Size(0, 0), 1.1);
    cv::RNG random(seed * 7919u + 17u);
    cv::Mat grain(photo.size(), CV_16SC3);
    random.fill(grain, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(5));
    cv::Mat blotches(photo.rows / 4 + 1, photo.cols / 4 + 1, CV_16SC3);
    random.fill(blotches, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(4));
    cv::resize(blotches, blotches, photo.size(), 0, 0, cv::INTER_LINEAR);
    cv::Mat noisy;
    photo.convertTo(noisy, CV_16SC3);
    noisy += grain + blotches;
    noisy.convertTo(photo, CV_8UC3);
    return photo;
}

} // namespace

cv::Mat desk_photo(int width, int height, unsigned seed)
{
    const cv::Mat page = signature_photo(width, height, seed);
    // The desk: dark wood, its grain running across the frame.
    cv::Mat desk(height, width, CV_8UC3);
    cv::Mat grain(height / 8 + 1, 4, CV_32F);
    cv::RNG(seed + 99).fill(grain, cv::RNG::UNIFORM, 0.0, 1.0);
    cv::resize(grain, grain, desk.size(), 0, 0, cv::INTER_CUBIC);
    for (int y = 0; y < height; ++y) {
        auto* row = desk.ptr<cv::Vec3b>(y);
        const float* wood = grain.ptr<float>(y);
        for (int x = 0; x < width; ++x) {
            const double shade = 0.75 + 0.5 * wood[x];
            row[x] = cv::Vec3b(cv::saturate_cast<std::uint8_t>(70 * shade),
                cv::saturate_cast<std::uint8_t>(52 * shade),
                cv::saturate_cast<std::uint8_t>(38 * shade));
        }
    }
    // The sheet fills about three quarters of the frame, turned by four degrees and seen from a
    // little to one side.
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const cv::Point2f flat[] = { { 0, 0 }, { w, 0 }, { w, h }, { 0, h } };
    const cv::Point2f seen[] = { { 0.16f * w, 0.10f * h }, { 0.90f * w, 0.15f * h },
        { 0.86f * w, 0.92f * h }, { 0.10f * w, 0.86f * h } };
    cv::Mat photo = desk.clone();
    cv::warpPerspective(page, photo, cv::getPerspectiveTransform(flat, seen), page.size(),
        cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
    return as_the_phone_sees_it(photo, seed);
}

cv::Mat phone_photo(int width, int height, unsigned seed)
{
    const cv::Mat page = signature_photo(width, height, seed);
    // The camera held a little to one side and tilted: the page's corners move by a few per cent.
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const cv::Point2f flat[] = { { 0, 0 }, { w, 0 }, { w, h }, { 0, h } };
    const cv::Point2f seen[] = { { 0.03f * w, 0.05f * h }, { 0.98f * w, 0.0f },
        { 0.95f * w, 0.97f * h }, { 0.0f, 0.93f * h } };
    cv::Mat photo;
    cv::warpPerspective(page, photo, cv::getPerspectiveTransform(flat, seen), page.size(),
        cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(70, 66, 60)); // the desk around it
    return as_the_phone_sees_it(photo, seed);
}

cv::Mat random_rgb(int width, int height, unsigned seed)
{
    cv::RNG random(seed);
    cv::Mat image(height, width, CV_8UC3);
    random.fill(image, cv::RNG::UNIFORM, 0, 256);
    return image;
}

cv::Mat tiled_noise(int side)
{
    constexpr int TILE = 64;
    cv::RNG random(7);
    cv::Mat tile(TILE, TILE, CV_8UC1);
    random.fill(tile, cv::RNG::UNIFORM, 0, 2);
    tile *= 255;
    cv::Mat picture;
    cv::repeat(tile, (side + TILE - 1) / TILE, (side + TILE - 1) / TILE, picture);
    return picture(cv::Rect(0, 0, side, side)).clone();
}

} // namespace plumvera::testing

// Chains of lattice corners through an outline's crossings: whole-number corners, every side
// within half a pixel of the points it stands for, few sides.
#include "trace/lattice_chain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace plumvera;

namespace {

// The chain's promise: a side passes within half a pixel of every point between its corners.
constexpr double TOLERANCE = 0.5;
const cv::Size PICTURE(200, 200);

double distance_to_line(cv::Point2d p, cv::Point a, cv::Point b)
{
    const cv::Point2d along(b - a);
    const cv::Point2d off = p - cv::Point2d(a);
    return std::abs(along.x * off.y - along.y * off.x) / std::hypot(along.x, along.y);
}

struct Curve
{
    std::string name;
    std::function<cv::Point2d(double)> at; // t in 0..1
    std::size_t points;
    bool closed;
};

// Points along curves as crossings lie along a stroke's edge, about 0.7 pixels apart.
std::vector<Curve> curves()
{
    constexpr double PI = 3.14159265358979;
    return {
        { "circle of radius 9.3",
            [=](double t) {
                return cv::Point2d(
                    50.4 + 9.3 * std::cos(2 * PI * t), 60.7 + 9.3 * std::sin(2 * PI * t));
            },
            84, true },
        { "ellipse of a loop",
            [=](double t) {
                return cv::Point2d(
                    100.2 + 38 * std::cos(2 * PI * t), 90.6 + 21 * std::sin(2 * PI * t));
            },
            280, true },
        { "wave", [](double t) { return cv::Point2d(10 + 150 * t, 40 + 6 * std::sin(9 * t)); }, 220,
            false },
    };
}

std::vector<cv::Point2d> sampled(const Curve& curve)
{
    std::vector<cv::Point2d> points;
    for (std::size_t i = 0; i < curve.points; ++i)
        points.push_back(curve.at(static_cast<double>(i) / curve.points));
    if (!curve.closed)
        points.push_back(curve.at(1.0));
    return points;
}

cv::Point nearest_lattice_point(cv::Point2d p)
{
    return { static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)) };
}

TEST(LatticeChain, EverySideKeepsWithinHalfAPixelOfThePointsItStandsFor)
{
    for (const Curve& curve : curves()) {
        SCOPED_TRACE(curve.name);
        const std::vector<cv::Point2d> points = sampled(curve);
        const std::size_t last = curve.closed ? points.size() : points.size() - 1;
        const cv::Point from = nearest_lattice_point(points.front());
        const cv::Point to = nearest_lattice_point(points[last % points.size()]);
        std::vector<ChainCorner> chain = lattice_chain(points, 0, last, from, to, PICTURE);
        ASSERT_FALSE(chain.empty());
        EXPECT_EQ(chain.front().corner, from);
        EXPECT_EQ(chain.front().point, 0u);
        chain.push_back({ to, last });
        for (std::size_t k = 0; k + 1 < chain.size(); ++k) {
            const ChainCorner& a = chain[k];
            const ChainCorner& b = chain[k + 1];
            ASSERT_LT(a.point, b.point) << "corners out of the points' order";
            ASSERT_NE(a.corner, b.corner);
            for (std::size_t i = a.point; i <= b.point; ++i)
                EXPECT_LE(
                    distance_to_line(points[i % points.size()], a.corner, b.corner), TOLERANCE)
                    << "point " << i << " off the side from " << a.corner << " to " << b.corner;
        }
        // A corner where it holds the curve, not one per point: a curve of radius 9 already
        // needs one every few points.
        EXPECT_LT(chain.size(), points.size() / 3);
    }
}

// Along a straight run the chain is one side from end to end, whatever the slope; beyond the
// longest side it is several sides in line.
TEST(LatticeChain, AStraightRunIsOneSide)
{
    const cv::Point from(3, 7);
    const cv::Point to(31, 19);
    std::vector<cv::Point2d> points;
    const std::size_t count = LONGEST_SIDE;
    for (std::size_t i = 0; i <= count; ++i)
        points.push_back(cv::Point2d(from) + (cv::Point2d(to - from) * (double(i) / count))
            + cv::Point2d(i % 2 ? 0.2 : -0.2, 0));
    const std::vector<ChainCorner> chain = lattice_chain(points, 0, count, from, to, PICTURE);
    ASSERT_EQ(chain.size(), 1u);
    EXPECT_EQ(chain.front().corner, from);
}

// Corners stay in the picture, however near its edge the points run.
TEST(LatticeChain, CornersStayInThePicture)
{
    std::vector<cv::Point2d> points;
    for (int i = 0; i <= 40; ++i)
        points.emplace_back(0.3 + 0.2 * std::sin(i), 2.0 + i * 0.7);
    const cv::Size picture(10, 40);
    const std::vector<ChainCorner> chain
        = lattice_chain(points, 0, 40, { 0, 2 }, { 0, 30 }, picture);
    for (const ChainCorner& corner : chain)
        EXPECT_TRUE(corner.corner.x >= 0 && corner.corner.y >= 0 && corner.corner.x <= picture.width
            && corner.corner.y <= picture.height)
            << corner.corner;
}

} // namespace

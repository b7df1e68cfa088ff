// The polygon checks and the rules of digital topology that the smooth outlines rest on.
#include "trace/digital_topology.h"
#include "trace/polygon_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace plumvera;

namespace {

using Polygon = std::vector<cv::Point>;

Polygon square(int x, int y, int side)
{
    return { { x, y }, { x + side, y }, { x + side, y + side }, { x, y + side } };
}

TEST(PolygonChecks, PixelCentresInsideOutsideAndOnAnEdge)
{
    const Inside inside(square(2, 2, 4));
    EXPECT_EQ(inside({ 2, 2 }), Inside::INSIDE);
    EXPECT_EQ(inside({ 5, 5 }), Inside::INSIDE);
    EXPECT_EQ(inside({ 6, 3 }), Inside::OUTSIDE);
    EXPECT_EQ(inside({ 1, 3 }), Inside::OUTSIDE);
    EXPECT_EQ(inside({ 3, 6 }), Inside::OUTSIDE);
    // A slanted edge through the centre of pixel (1, 1): from (0, 0) to (3, 3).
    const Inside triangle({ { 0, 0 }, { 3, 3 }, { 0, 3 } });
    EXPECT_EQ(triangle({ 1, 1 }), Inside::ON_EDGE);
    EXPECT_EQ(triangle({ 0, 2 }), Inside::INSIDE);
    EXPECT_EQ(triangle({ 2, 0 }), Inside::OUTSIDE);
}

// The even-odd rule asked edge by edge, the slow way: how many edges cross the row's centre line
// left of the pixel's centre, and whether one passes through the centre itself.
Inside::Side side_by_every_edge(const Polygon& polygon, cv::Point pixel)
{
    const double cx = pixel.x + 0.5;
    const double cy = pixel.y + 0.5;
    int left_crossings = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const cv::Point a = polygon[i];
        const cv::Point b = polygon[(i + 1) % polygon.size()];
        if ((a.y < cy) == (b.y < cy))
            continue; // the centre line's height is never a whole number: no vertex lies on it
        const double x = a.x + (cy - a.y) * (b.x - a.x) / (b.y - a.y);
        if (std::abs(x - cx) <= 1e-9)
            return Inside::ON_EDGE;
        left_crossings += x < cx;
    }
    return left_crossings % 2 == 1 ? Inside::INSIDE : Inside::OUTSIDE;
}

TEST(PolygonChecks, InsideAgreesWithTheEvenOddRuleAskedEdgeByEdge)
{
    cv::RNG random(3);
    for (int round = 0; round < 300; ++round) {
        Polygon polygon(static_cast<std::size_t>(random.uniform(3, 12)));
        for (cv::Point& corner : polygon)
            corner = { random.uniform(0, 16), random.uniform(0, 16) };
        const Inside inside(polygon);
        for (int y = -2; y < 18; ++y)
            for (int x = -2; x < 18; ++x)
                ASSERT_EQ(inside({ x, y }), side_by_every_edge(polygon, { x, y }))
                    << "round " << round << ", pixel " << x << "," << y;
    }
}

TEST(PolygonChecks, CrossingPolygonsAreFound)
{
    struct Case
    {
        std::string what;
        std::vector<Polygon> polygons;
        std::vector<bool> crossing;
    };
    const std::vector<Case> cases = {
        { "apart", { square(0, 0, 4), square(10, 10, 4) }, { false, false } },
        { "overlapping", { square(0, 0, 6), square(3, 3, 6) }, { true, true } },
        { "one inside the other", { square(0, 0, 10), square(3, 3, 2) }, { false, false } },
        { "a bow tie", { { { 0, 0 }, { 6, 6 }, { 6, 0 }, { 0, 6 } } }, { true } },
        { "folding back", { { { 0, 0 }, { 6, 0 }, { 3, 0 }, { 3, 4 } } }, { true } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(crossing_polygons(c.polygons, { 40, 40 }), c.crossing);
    }
}

// The neighbours' pattern from a 3 x 3 picture, '#' for ink; the centre is ignored.
unsigned pattern_of(const char* rows)
{
    unsigned pattern = 0;
    for (std::size_t i = 0; i < AROUND.size(); ++i) {
        const cv::Point at = cv::Point(1, 1) + AROUND[i];
        pattern |= static_cast<unsigned>(rows[at.y * 3 + at.x] == '#') << i;
    }
    return pattern;
}

TEST(DigitalTopology, SimplePixels)
{
    struct Case
    {
        const char* around;
        bool simple;
    };
    const Case cases[] = {
        { .around = ".........", .simple = false }, // an island of one pixel would vanish
        { .around = "#........", .simple = true }, // the end of a diagonal line
        { .around = "...#.#...", .simple = false }, // the middle of a line: it would split
        { .around = "#.......#", .simple = false }, // joined only through the centre, at corners
        { .around = "###.#.###",
            .simple = false }, // turning the centre to ink closes no hole, but to paper: a hole
        { .around = "###...###", .simple = false },
        { .around = "##.#.....", .simple = true }, // a corner of a block
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.around);
        EXPECT_EQ(simple_turn(pattern_of(c.around), true), c.simple);
    }
}

TEST(DigitalTopology, ThinStrokesAndThePaperBesideThem)
{
    cv::Mat ink(20, 30, CV_8UC1, cv::Scalar(0));
    ink(cv::Rect(2, 2, 20, 3)).setTo(255); // a stroke three pixels high
    ink(cv::Rect(2, 10, 20, 6)).setTo(255); // a block six high
    const ThinParts thin(ink);
    EXPECT_TRUE(thin.ink_pixel({ 10, 3 }));
    EXPECT_TRUE(thin.paper_pixel({ 10, 5 })); // just below the stroke
    EXPECT_FALSE(thin.ink_pixel({ 10, 10 })); // the block's top edge
    EXPECT_FALSE(thin.paper_pixel({ 10, 16 })); // just below the block
    EXPECT_FALSE(thin.paper_pixel({ 10, 9 })); // just above the block, across a gap of five
    // A gap of two between ink must stay open.
    ink(cv::Rect(2, 5, 20, 5)).setTo(255);
    ink(cv::Rect(2, 7, 20, 2)).setTo(0);
    EXPECT_TRUE(thin.paper_pixel({ 10, 7 }));
}

} // namespace

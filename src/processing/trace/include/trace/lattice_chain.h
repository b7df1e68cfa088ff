#pragma once

// Polygons with whole-number corners drawn through an outline's crossings: the sums that measure
// a side against the crossings it stands for, and the best chain of sides between two corners.

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace plumvera {

// Sums of an outline's points over a stretch, from its start: how far the points of any part of
// it lie from any line comes at once.
class StretchMoments
{
public:
    // The points first..last (taken modulo their number).
    StretchMoments(const std::vector<cv::Point2d>& points, std::size_t first, std::size_t last);

    // The second moments of the points from..to (offsets into the stretch, both included) about
    // a point: the squared distances of those points to any line through it come from them at once.
    struct Spread
    {
        double xx = 0;
        double yy = 0;
        double xy = 0;

        // The sum of the squared distances to the line along direction, times its squared length.
        double scaled_cost(cv::Point2d direction) const
        {
            return direction.y * direction.y * xx + direction.x * direction.x * yy
                - 2 * direction.x * direction.y * xy;
        }
    };

    Spread spread(std::size_t from, std::size_t to, cv::Point about) const
    {
        const Sums& high = sums_[to + 1];
        const Sums& low = sums_[from];
        const double count = high.count - low.count;
        const double x = about.x - origin_.x;
        const double y = about.y - origin_.y;
        return { high.xx - low.xx - 2 * x * (high.x - low.x) + count * x * x,
            high.yy - low.yy - 2 * y * (high.y - low.y) + count * y * y,
            high.xy - low.xy - x * (high.y - low.y) - y * (high.x - low.x) + count * x * y };
    }

    // The sum of the squared distances of the points from..to to the line through a and b; 0
    // when a and b are one point.
    double cost(std::size_t from, std::size_t to, cv::Point a, cv::Point b) const
    {
        const cv::Point2d along(b - a);
        const double length_squared = along.dot(along);
        return length_squared > 0 ? spread(from, to, a).scaled_cost(along) / length_squared : 0;
    }

private:
    struct Sums
    {
        double x = 0;
        double y = 0;
        double xx = 0;
        double yy = 0;
        double xy = 0;
        double count = 0;
    };
    cv::Point2d origin_ { 0, 0 };
    std::vector<Sums> sums_;
};

// The lattice point nearest a point, within the picture (0..size, both ends included).
inline cv::Point nearest_lattice_point(cv::Point2d p, cv::Size size)
{
    return { std::clamp(static_cast<int>(std::lround(p.x)), 0, size.width),
        std::clamp(static_cast<int>(std::lround(p.y)), 0, size.height) };
}

// Sides are at most this many of the outline's steps long: a longer straight run is drawn as
// several sides in line, which the corners in line then join.
inline constexpr std::size_t LONGEST_SIDE = 32;

// A corner of a chain and the point it stands for, counted as the chain counts them (from
// first on, past the outline's end where the chain runs past it).
struct ChainCorner
{
    cv::Point corner;
    std::size_t point;
};

// The corners of the polygon that stands for the outline's points first..last (last taken modulo
// their number, and may run past the end) between the fixed corners from (for point first) and to
// (for point last): every corner between is a lattice point within the picture (0..size, both
// ends included) near a point of its own, in the points' order, and every side passes within half
// a pixel of the points it stands for. Among such chains it is the one of the least cost, each
// side counting as much as points half a square pixel off it and each point its squared distance
// to its side: few sides, on the points. Where no chain keeps that close, one keeps within a
// pixel, then one as near as it can. Gives from and the corners after it, not to.
std::vector<ChainCorner> lattice_chain(const std::vector<cv::Point2d>& points, std::size_t first,
    std::size_t last, cv::Point from, cv::Point to, cv::Size size);

} // namespace plumvera

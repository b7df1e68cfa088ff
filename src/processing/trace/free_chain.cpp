#include "free_chain.h"

#include "side_by_side.h"
#include "straightest_polygon.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace plumvera {

namespace {

// A piece ends where the outline runs straight this many steps either side.
constexpr std::size_t ANCHOR_REACH = 3;

// Where the chain all round with no corner fixed is cut, so that its pieces can be found side by
// side, each end a corner the chain keeps: in each run of STEPS_PER_PIECE steps, the point whose
// nearest lattice point lies nearest the line through the points either side of it, so that the
// cut falls where the outline runs straight through a lattice point.
std::vector<ChainCorner> piece_ends(const std::vector<cv::Point2d>& points, cv::Size size)
{
    const std::size_t n = points.size();
    const std::size_t pieces = std::max<std::size_t>(1, n / STEPS_PER_PIECE);
    std::vector<ChainCorner> ends;
    for (std::size_t piece = 0; piece < pieces; ++piece) {
        std::size_t anchor = piece * n / pieces;
        double nearest = std::numeric_limits<double>::infinity();
        const std::size_t reach = std::min(ANCHOR_REACH, n / 2);
        for (std::size_t i = piece * n / pieces; i < (piece + 1) * n / pieces; ++i) {
            const cv::Point2d before = points[(i + n - reach) % n];
            const cv::Point2d along = points[(i + reach) % n] - before;
            const cv::Point2d off = cv::Point2d(nearest_lattice_point(points[i], size)) - before;
            const double across = std::abs(along.x * off.y - along.y * off.x)
                / std::max(std::hypot(along.x, along.y), 1e-9);
            if (across < nearest) {
                nearest = across;
                anchor = i;
            }
        }
        ends.push_back({ nearest_lattice_point(points[anchor], size), anchor });
    }
    return ends;
}

} // namespace

FreeChain::FreeChain(std::vector<ChainCorner> chain, std::size_t points)
    : points_(points)
{
    std::vector<cv::Point> corners;
    corners.reserve(chain.size());
    for (const ChainCorner& corner : chain)
        corners.push_back(corner.corner);
    polygon_ = without_straight_corners(corners);
    by_point_ = std::move(chain);
    for (ChainCorner& corner : by_point_)
        corner.point %= points_;
    std::sort(by_point_.begin(), by_point_.end(),
        [](const ChainCorner& a, const ChainCorner& b) { return a.point < b.point; });
}

std::vector<ChainCorner> FreeChain::corners_within(
    std::size_t from, std::size_t first, std::size_t last) const
{
    std::vector<ChainCorner> found;
    if (by_point_.empty())
        return found;
    const std::size_t n = points_;
    const auto start = std::lower_bound(by_point_.begin(), by_point_.end(), first % n,
        [](const ChainCorner& corner, std::size_t point) { return corner.point < point; });
    std::size_t at = static_cast<std::size_t>(start - by_point_.begin());
    for (std::size_t k = 0; k < by_point_.size(); ++k, ++at) {
        const ChainCorner& corner = by_point_[at % by_point_.size()];
        const std::size_t point = from + (corner.point + n - from % n) % n;
        // Past the arc's end, or round the outline to before its start.
        if (point > last || point < first)
            break;
        found.push_back({ corner.corner, point });
    }
    return found;
}

std::vector<FreeChain> find_free_chains(const std::vector<OutlineEdges>& edges, cv::Size size)
{
    struct Piece
    {
        std::size_t outline;
        ChainCorner from;
        ChainCorner to;
        std::vector<ChainCorner> corners;
    };
    std::vector<Piece> pieces;
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const std::vector<ChainCorner> ends = piece_ends(edges[i].points, size);
        const std::size_t n = edges[i].points.size();
        for (std::size_t k = 0; k < ends.size(); ++k) {
            const ChainCorner to = k + 1 < ends.size()
                ? ends[k + 1]
                : ChainCorner { ends[0].corner, ends[0].point + n };
            pieces.push_back({ i, ends[k], to, {} });
        }
    }
    side_by_side(pieces.size(), [&](std::size_t k) {
        Piece& piece = pieces[k];
        piece.corners = lattice_chain(edges[piece.outline].points, piece.from.point, piece.to.point,
            piece.from.corner, piece.to.corner, size);
    });
    std::vector<std::vector<ChainCorner>> chains
        = joined_by_outline(edges.size(), pieces, &Piece::corners);
    std::vector<FreeChain> free_chains;
    free_chains.reserve(edges.size());
    for (std::size_t i = 0; i < edges.size(); ++i)
        free_chains.emplace_back(std::move(chains[i]), edges[i].points.size());
    return free_chains;
}

} // namespace plumvera

#pragma once

// Each outline's chain all round with no corner fixed: the cheapest chain of lattice points near
// its crossings (lattice_chain.h), found in pieces side by side.

#include "edge_crossings.h"

#include "trace/lattice_chain.h"

#include <opencv2/core.hpp>

#include <cstddef>
#include <vector>

namespace plumvera {

// The chain all round an outline is found in pieces of about this many steps, side by side, and
// its polygon checked in parts as long.
inline constexpr std::size_t STEPS_PER_PIECE = 2048;

// The chain all round with no corner fixed, its pieces joined: what the outline is where nothing
// is fixed. Where corners are fixed later, the arcs between them keep its corners away from them.
class FreeChain
{
public:
    // The chain's corners in its order, for an outline of so many points.
    FreeChain(std::vector<ChainCorner> chain, std::size_t points);

    // The chain as a polygon.
    const std::vector<cv::Point>& polygon() const { return polygon_; }

    // The chain's corners whose points, counted on from the point from round the outline, lie
    // within first..last (from < first <= last < from + the outline's points), in that order,
    // found by a search: an outline fixed in many places asks for many arcs, each of which costs
    // its own corners only.
    std::vector<ChainCorner> corners_within(
        std::size_t from, std::size_t first, std::size_t last) const;

private:
    std::size_t points_;
    std::vector<ChainCorner> by_point_; // the corners by their points, modulo points_
    std::vector<cv::Point> polygon_;
};

// Each outline's free chain, one for each and in their order; corners lie within the picture
// (0..size, both ends included).
std::vector<FreeChain> find_free_chains(const std::vector<OutlineEdges>& edges, cv::Size size);

} // namespace plumvera

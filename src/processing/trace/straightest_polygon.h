#pragma once

// Where an outline keeps to the lattice: what each of its steps is held to, and the straightest
// polygon through the pixel corners of its held stretches.

#include "trace/digital_topology.h"
#include "trace/pixel_outline.h"

#include <opencv2/core.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plumvera {

// What a step of an outline is held to while the outline is smoothed, one for each step. Steps
// are held where the smooth polygon would change what the ink holds, and where outlines meet; a
// step is only ever held more, never freed.
enum class StepHold : std::uint8_t {
    // On the cheapest chain of lattice points near the crossings.
    FREE,
    // Free, but beside a step the straightest polygon got wrong: once straightened, its end
    // corner is a vertex.
    CORNER_KEPT_WHEN_STRAIGHTENED,
    // On the straightest polygon through the pixel corners of its stretch of straightened steps.
    STRAIGHTENED,
    // Straightened, with its end corner a vertex: the straightest polygon got it wrong, or
    // another outline meets it; a stretch of such steps runs along its pixel edges.
    ON_ITS_CORNER,
};

// Whether the step keeps to the lattice, drawn as the straightest polygon through its pixel
// corners.
constexpr bool straightened(StepHold hold)
{
    return hold == StepHold::STRAIGHTENED || hold == StepHold::ON_ITS_CORNER;
}

// Whether the step's end corner is a vertex wherever it is straightened.
constexpr bool corner_kept(StepHold hold)
{
    return hold == StepHold::CORNER_KEPT_WHEN_STRAIGHTENED || hold == StepHold::ON_ITS_CORNER;
}

// The hold once the step is straightened, and once its corner is kept.
constexpr StepHold when_straightened(StepHold hold)
{
    return corner_kept(hold) ? StepHold::ON_ITS_CORNER : StepHold::STRAIGHTENED;
}
constexpr StepHold with_corner_kept(StepHold hold)
{
    return straightened(hold) ? StepHold::ON_ITS_CORNER : StepHold::CORNER_KEPT_WHEN_STRAIGHTENED;
}

// A stretch of the outline that keeps to the lattice, drawn as the straightest polygon through
// its pixel corners (the optimal polygon of polygon-based tracing): the fewest sides, each from
// one corner of the pixel-edge path to another, that pass within half a pixel of every corner
// between (measured across, as the larger of the two axes) and never turn back on themselves
// (the path between uses at most three of the four directions); among as few, the one nearest
// the outline's own points. Along each side the pixels of the stretch stay on their sides: a
// thin part's centres strictly, any other's not beyond the side. Corners kept are vertices.
class LatticeStretch
{
public:
    LatticeStretch(const std::vector<EdgeStep>& steps, const std::vector<cv::Point2d>& points,
        const ThinParts& thin, cv::Size size)
        : steps_(steps)
        , points_(points)
        , thin_(thin)
        , size_(size)
    { }

    // The steps whose end corners are the vertices of steps first..last, first and last among
    // them; last is taken modulo the steps' number (it may run past the end).
    std::vector<std::size_t> vertices(
        std::size_t first, std::size_t last, const std::vector<StepHold>& holds) const;

private:
    cv::Point corner(std::size_t i) const { return steps_[i % steps_.size()].end; }
    unsigned direction_bit(std::size_t i) const;
    bool in_picture(cv::Point p) const;
    bool possible(std::size_t u, std::size_t v) const;

    const std::vector<EdgeStep>& steps_;
    const std::vector<cv::Point2d>& points_;
    const ThinParts& thin_;
    cv::Size size_;
};

// The corners fixed on the lattice: on each stretch of straightened steps the vertices of its
// straightest polygon, as the steps at whose end they stand, in order round the outline.
std::vector<std::size_t> fixed_corners(
    const std::vector<StepHold>& holds, const LatticeStretch& lattice);

// The polygon without repeated corners and without corners in the middle of a straight edge,
// such as the pixel corners along a stretch kept to the pixel edges: the same shape, fewer bytes.
std::vector<cv::Point> without_straight_corners(const std::vector<cv::Point>& corners);

} // namespace plumvera

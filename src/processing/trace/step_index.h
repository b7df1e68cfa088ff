#pragma once

// The steps of an outline by where they lie, so that the rounds after the first look again only
// at what they changed: the steps by their pixels, by their end corners, and the boxes a new
// polygon changed.

#include "trace/pixel_outline.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace plumvera {

// The steps of an outline whose ink or paper pixel lies in a box, found through cells of the
// picture that each list the steps with a pixel in them, laid over the outline once.
class StepsByPlace
{
public:
    explicit StepsByPlace(const std::vector<EdgeStep>& steps);

    // In order, each once: every cell any box touches is looked in once, and a step lies in two
    // cells at most, so the work follows the boxes and the steps found, however many boxes
    // overlap.
    std::vector<std::size_t> within(const std::vector<cv::Rect>& boxes) const;

private:
    static constexpr int CELL = 16; // pixels a side
    // Pixels beyond the picture's top and left edges lie in the cells before the first.
    static int cell_index(int coordinate) { return (coordinate + CELL) / CELL; }
    static std::uint64_t key_of(int x, int y)
    {
        return (static_cast<std::uint64_t>(std::max(y, 0)) << 32)
            | static_cast<std::uint32_t>(std::max(x, 0));
    }
    static std::uint64_t cell_of(int x, int y) { return key_of(cell_index(x), cell_index(y)); }

    std::vector<std::pair<std::uint64_t, std::uint32_t>> cells_; // by cell
};

// The steps of an outline by the corner where each ends, row by row: those ending in a box are
// found by a search in each of its rows, so that the work follows the box and the steps in it,
// not the outline's length.
class StepsByEnd
{
public:
    explicit StepsByEnd(const std::vector<EdgeStep>& steps);

    // Hands visit each step whose end corner lies in the box, until it says false.
    template <typename Visit> void for_each_within(const cv::Rect& box, Visit&& visit) const
    {
        if (box.width <= 0 || box.height <= 0 || box.x + box.width <= 0)
            return;
        for (int y = std::max(box.y, 0); y < box.y + box.height; ++y) {
            auto at = std::lower_bound(ends_.begin(), ends_.end(),
                std::make_pair(key_of(std::max(box.x, 0), y), std::uint32_t { 0 }));
            const std::uint64_t past = key_of(box.x + box.width, y);
            for (; at != ends_.end() && at->first < past; ++at)
                if (!visit(std::size_t { at->second }))
                    return;
            if (at == ends_.end())
                return;
        }
    }

private:
    // Corners lie within the picture (0..size, both ends included): no coordinate is negative.
    static std::uint64_t key_of(int x, int y)
    {
        return (static_cast<std::uint64_t>(y) << 32) | static_cast<std::uint32_t>(x);
    }

    std::vector<std::pair<std::uint64_t, std::uint32_t>> ends_; // by row, then column
};

// The boxes of pixels whose place against a polygon may differ from theirs against the polygon
// before it, with their neighbours: around each side that one has and the other has not.
std::vector<cv::Rect> changed_boxes(
    const std::vector<cv::Point>& before, const std::vector<cv::Point>& after);

} // namespace plumvera

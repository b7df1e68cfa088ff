#pragma once

#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace plumvera::testing {

// A mask of ink (255) on paper (0) where an outline can easily join, split, gain or lose a
// shape or a hole.
struct TopologyMask
{
    std::string what;
    cv::Mat ink;
};

// One pixel, pixels meeting only at corners, a ring with an island, one-pixel lines, ink on
// the image's edges, a checkerboard, random noise from sparse to dense, a thick looped stroke.
std::vector<TopologyMask> topology_masks();

} // namespace plumvera::testing

#pragma once

#include <opencv2/core.hpp>

namespace plumvera {

// Whether a picture's levels may be written over: no other picture shares them.
inline bool holds_its_levels_alone(const cv::Mat& picture)
{
    return picture.u != nullptr && picture.u->refcount == 1;
}

} // namespace plumvera

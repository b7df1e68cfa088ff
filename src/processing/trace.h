#pragma once

#include "geometry.h"

#include <opencv2/core.hpp>

#include <optional>
#include <string>

namespace plumvera {

struct TraceResult
{
    cv::Mat bitmap; // the traced area in black (0, ink) and white (255, paper)
    std::string document; // the SVG document without width and height
    int subpaths = 0;
};

// Traces the ink of a working image, or of the box cut out of it, into one even-odd path.
// Throws std::invalid_argument when the box does not fit the image.
TraceResult trace(const cv::Mat& working, const std::optional<CropBox>& box = std::nullopt);

} // namespace plumvera

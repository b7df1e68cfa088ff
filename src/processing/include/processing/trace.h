#pragma once

#include "processing/geometry.h"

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

// The ink of a working image as the tracer sees it (255 ink, 0 paper): levels below 128, with
// specks of fewer than 6 pixels removed (pixels joined at corners count as one speck) and
// pinholes of fewer than 6 pixels filled. A line one pixel wide, in any direction, stays.
cv::Mat cleaned_ink(const cv::Mat& gray);

// Traces the ink of a working image, or of the box cut out of it, into one even-odd path: one
// outline for every shape and hole of the cleaned ink whose own pixel area reaches the area
// floor, running where the ink's edge runs between the pixels (smooth_outline.h).
// Throws Error when the box does not fit the image.
TraceResult trace(const cv::Mat& working, const std::optional<CropBox>& box = std::nullopt);

} // namespace plumvera

#pragma once

#include "core/geometry.h"
#include "tone/working_image.h"
#include "trace/trace.h"

#include <opencv2/core.hpp>

#include <functional>
#include <optional>

namespace plumvera {

// The image work the workbench hands to the library: building the working image and tracing it.
// The window is given the library's; tests give it stand-ins that fail or watch.
struct ImageWork
{
    std::function<cv::Mat(const ToneSource& source, int brightness, int contrast)> working_image;
    std::function<TraceResult(const cv::Mat& working, const std::optional<CropBox>& box)> trace;
};

ImageWork library_image_work();

} // namespace plumvera

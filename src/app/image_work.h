#pragma once

#include "processing/geometry.h"
#include "processing/trace.h"
#include "processing/working_image.h"

#include <opencv2/core.hpp>

#include <functional>
#include <optional>

// The image work the window hands to the library: building the working image and tracing it.
// The window is given the library's; tests give it stand-ins that fail or watch.
struct ImageWork
{
    std::function<cv::Mat(const plumvera::ToneSource& source, int brightness, int contrast)>
        working_image;
    std::function<plumvera::TraceResult(
        const cv::Mat& working, const std::optional<plumvera::CropBox>& box)>
        trace;
};

ImageWork library_image_work();

#pragma once

#include "core/histogram.h"
#include "tone/sheet.h"

#include <opencv2/core.hpp>

namespace plumvera {

// The histogram of a gray picture's levels, counted in parallel bands.
Histogram histogram_of(const cv::Mat& gray);

// The histogram of the levels on the sheet.
Histogram histogram_on_sheet(const cv::Mat& gray, const Sheet& sheet);

} // namespace plumvera

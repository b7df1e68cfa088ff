#pragma once

// Checks of whole-number polygons against the pixels and against each other.

#include <opencv2/core.hpp>

#include <vector>

namespace plumvera {

// Where pixel centres lie against a polygon, by the even-odd rule. A centre on an edge counts as
// neither inside nor outside: renderers settle it each their own way. The answers for the
// polygon's bounding box are worked out once, row by row, so that each question is a look-up.
class Inside
{
public:
    enum Side : unsigned char { OUTSIDE, INSIDE, ON_EDGE };

    explicit Inside(const std::vector<cv::Point>& polygon);
    Side operator()(cv::Point pixel) const;

private:
    int left_ = 0;
    int top_ = 0;
    int bottom_ = 0;
    int width_ = 0;
    std::vector<Side> sides_; // row by row over the bounding box
};

// For each polygon, whether it meets itself or another anywhere but at its own corners. size is
// the picture's, which every corner lies in.
std::vector<bool> crossing_polygons(
    const std::vector<std::vector<cv::Point>>& polygons, cv::Size size);

} // namespace plumvera

#pragma once

// Checks of whole-number polygons against the pixels and against each other.

#include <opencv2/core.hpp>

#include <vector>

namespace plumvera {

// Where pixel centres lie against a polygon, by the even-odd rule, row by row. A centre on an
// edge counts as neither inside nor outside: renderers settle it each their own way.
class Inside
{
public:
    enum Side { OUTSIDE, INSIDE, ON_EDGE };

    explicit Inside(const std::vector<cv::Point>& polygon);
    Side operator()(cv::Point pixel) const;

private:
    int top_ = 0;
    int bottom_ = 0;
    std::vector<std::vector<double>> crossings_;
};

// For each polygon, whether it meets itself or another anywhere but at its own corners. size is
// the picture's, which every corner lies in.
std::vector<bool> crossing_polygons(
    const std::vector<std::vector<cv::Point>>& polygons, cv::Size size);

} // namespace plumvera

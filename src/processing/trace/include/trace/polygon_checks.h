#pragma once

// Checks of whole-number polygons against the pixels and against each other.

#include <opencv2/core.hpp>

#include <vector>

namespace plumvera {

// Where pixel centres lie against a polygon, by the even-odd rule. A centre on an edge counts as
// neither inside nor outside: renderers settle it each their own way. Where the polygon's edges
// cross each row is worked out once and sorted, so that each question is a search in its row and
// the work follows the outline's length, not the area it encloses.
class Inside
{
public:
    enum Side : unsigned char { OUTSIDE, INSIDE, ON_EDGE };

    explicit Inside(const std::vector<cv::Point>& polygon);
    Side operator()(cv::Point pixel) const;

private:
    int top_ = 0;
    int bottom_ = 0;
    std::vector<std::size_t> first_; // where each row's crossings start, and one past the last
    std::vector<double> crossings_; // row by row, sorted
};

// Where polygons meet, themselves or each other, anywhere but at a polygon's own corners: one
// for each polygon of each pair of segments that meet, with the box around the two. size is the
// picture's, which every corner lies in.
struct Meeting
{
    std::size_t polygon = 0;
    cv::Rect around; // the box of the two segments' ends
};
std::vector<Meeting> meetings(const std::vector<std::vector<cv::Point>>& polygons, cv::Size size);
// The same for the meetings with one of the polygons looked at (one flag for each polygon) at
// least: those among the others are left out.
std::vector<Meeting> meetings(const std::vector<std::vector<cv::Point>>& polygons, cv::Size size,
    const std::vector<bool>& looked_at);

// For each polygon, whether it meets itself or another anywhere but at its own corners.
std::vector<bool> crossing_polygons(
    const std::vector<std::vector<cv::Point>>& polygons, cv::Size size);

} // namespace plumvera

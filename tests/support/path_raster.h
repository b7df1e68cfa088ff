#pragma once

#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace plumvera::testing {

using Polygon = std::vector<cv::Point2d>;

// The subpaths of a document's path data ("M x,y L x,y ... Z"), in order.
std::vector<Polygon> path_polygons(const std::string& document);

// The path filled with the even-odd rule at one pixel per unit, sampled at pixel centres:
// 255 where it is filled, 0 elsewhere.
cv::Mat rasterize_even_odd(const std::vector<Polygon>& polygons, cv::Size size);

// The pixels of a mask (non-zero) that have a neighbour outside it, across an edge.
std::vector<cv::Point> boundary_pixels(const cv::Mat& mask);

} // namespace plumvera::testing

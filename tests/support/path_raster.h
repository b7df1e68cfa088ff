#pragma once

#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace plumvera::testing {

using Polygon = std::vector<cv::Point2d>;

// The subpaths of path data ("M x,y L x,y ... Z"), or of a document's path, in order.
std::vector<Polygon> path_polygons(const std::string& path_data_or_document);

// The polygons scaled about the origin by the factor.
std::vector<Polygon> magnified(std::vector<Polygon> polygons, double factor);

// The path filled with the even-odd rule at one pixel per unit, sampled at pixel centres:
// 255 where it is filled, 0 elsewhere.
cv::Mat rasterize_even_odd(const std::vector<Polygon>& polygons, cv::Size size);

// The pixels of a mask (non-zero) that have a neighbour outside it, across an edge.
std::vector<cv::Point> boundary_pixels(const cv::Mat& mask);

} // namespace plumvera::testing

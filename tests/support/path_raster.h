#pragma once

#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace plumvera::testing {

using Polygon = std::vector<cv::Point2d>;

// A trace's polygons (whole-number corners) as polygons to scale and fill.
std::vector<Polygon> as_polygons(const std::vector<std::vector<cv::Point>>& traced);

// The polygons of a written document's path, in order: what a document read back from a file
// holds. None when it has no path. Throws std::runtime_error where the path is anything but
// "M x,y L x,y ... Z" for each polygon, one blank between them, x and y whole numbers.
std::vector<std::vector<cv::Point>> document_polygons(const std::string& document);

// The polygons scaled about the origin by the factor.
std::vector<Polygon> magnified(std::vector<Polygon> polygons, double factor);

// The polygons filled with the even-odd rule at one pixel per unit, sampled at pixel centres:
// 255 where they are filled, 0 elsewhere.
cv::Mat rasterize_even_odd(const std::vector<Polygon>& polygons, cv::Size size);
cv::Mat rasterize_even_odd(const std::vector<std::vector<cv::Point>>& traced, cv::Size size);

// The pixels of a mask (non-zero) that have a neighbour outside it, across an edge.
std::vector<cv::Point> boundary_pixels(const cv::Mat& mask);

} // namespace plumvera::testing

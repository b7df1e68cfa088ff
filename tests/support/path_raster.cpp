/*
 * Turns SVG path text into polygons and polygons into 8-bit masks, so that an outline can be held
 * against ink pixel by pixel. path_polygons reads the text, magnified scales its result if a
 * larger raster is wanted, and rasterize_even_odd fills it; boundary_pixels takes a finished mask.
 * The functions share no state, and coordinates stay in double until pixels are chosen.
 */
#include "path_raster.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace plumvera::testing {

// Reads tokens separated by white space: M opens a polygon and each x,y pair joins the last one
// opened, so the data must start with M. A curve letter would reach std::stod, which throws.
std::vector<Polygon> path_polygons(const std::string& document)
{
    std::vector<Polygon> polygons;
    // A document's path, or path data alone.
    const std::size_t d = document.find(" d=\"");
    const bool whole_document = document.find("<svg") != std::string::npos;
    if (whole_document && d == std::string::npos)
        return polygons;
    // The 4 skips the characters of the attribute's opening, space, d, equals sign and quote.
    std::istringstream in(
        whole_document ? document.substr(d + 4, document.find('"', d + 4) - d - 4) : document);
    std::string token;
    while (in >> token) {
        if (token == "M") {
            polygons.emplace_back();
        } else if (token == "L" || token == "Z") {
            // Closing needs no vertex: users of the polygons join the last vertex to the first.
            continue;
        } else {
            const std::size_t comma = token.find(',');
            polygons.back().emplace_back(
                std::stod(token.substr(0, comma)), std::stod(token.substr(comma + 1)));
        }
    }
    return polygons;
}

std::vector<Polygon> magnified(std::vector<Polygon> polygons, double factor)
{
    for (auto& polygon : polygons)
        for (auto& vertex : polygon)
            vertex *= factor;
    return polygons;
}

cv::Mat rasterize_even_odd(const std::vector<Polygon>& polygons, cv::Size size)
{
    cv::Mat filled(size, CV_8UC1, cv::Scalar(0));
    std::vector<double> crossings;
    for (int y = 0; y < size.height; ++y) {
        const double scan = y + 0.5;
        crossings.clear();
        for (const Polygon& polygon : polygons) {
            // A horizontal edge has both ends on one side of the scan line, so it is passed over
            // and the division by b.y - a.y never meets zero.
            for (std::size_t i = 0; i < polygon.size(); ++i) {
                const cv::Point2d a = polygon[i];
                const cv::Point2d b = polygon[(i + 1) % polygon.size()];
                // Half-open in y, so a vertex on the scan line counts once.
                if ((a.y <= scan) != (b.y <= scan))
                    crossings.push_back(a.x + (scan - a.y) * (b.x - a.x) / (b.y - a.y));
            }
        }
        std::sort(crossings.begin(), crossings.end());
        auto* row = filled.ptr<std::uint8_t>(y);
        // Sorted crossings pair up as entry and exit, which is the even-odd rule.
        for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
            // A pixel is filled when its centre lies from the left crossing up to, but not
            // including, the right one: crossings 1.5 and 4 fill pixels 1 to 3.
            const int from = std::max(0, static_cast<int>(std::ceil(crossings[i] - 0.5)));
            const int to
                = std::min(size.width - 1, static_cast<int>(std::ceil(crossings[i + 1] - 0.5)) - 1);
            for (int x = from; x <= to; ++x)
                row[x] = 255;
        }
    }
    return filled;
}

std::vector<cv::Point> boundary_pixels(const cv::Mat& mask)
{
    std::vector<cv::Point> boundary;
    // Positions off the image count as outside, so ink on the image's edge is boundary too.
    const auto inside = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < mask.cols && y < mask.rows && mask.at<std::uint8_t>(y, x);
    };
    for (int y = 0; y < mask.rows; ++y)
        for (int x = 0; x < mask.cols; ++x)
            if (inside(x, y)
                && (!inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1)
                    || !inside(x, y + 1)))
                boundary.emplace_back(x, y);
    return boundary;
}

} // namespace plumvera::testing

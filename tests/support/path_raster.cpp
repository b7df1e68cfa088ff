#include "path_raster.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string_view>

namespace plumvera::testing {

std::vector<Polygon> as_polygons(const std::vector<std::vector<cv::Point>>& traced)
{
    std::vector<Polygon> polygons;
    polygons.reserve(traced.size());
    for (const auto& corners : traced)
        polygons.emplace_back(corners.begin(), corners.end());
    return polygons;
}

std::vector<std::vector<cv::Point>> document_polygons(const std::string& document)
{
    std::vector<std::vector<cv::Point>> polygons;
    const std::string attribute = " d=\"";
    const std::size_t d = document.find(attribute);
    if (d == std::string::npos)
        return polygons;
    const std::size_t first = d + attribute.size();
    const std::size_t last = document.find('"', first);
    if (last == std::string::npos)
        throw std::runtime_error("the document's path has no end");
    const std::string_view path(document.data() + first, last - first);
    std::size_t at = 0;
    const auto unreadable = [&] {
        throw std::runtime_error("the document's path is unreadable at character "
            + std::to_string(at) + ": \"" + std::string(path.substr(at, 20)) + "\"");
    };
    const auto expect = [&](std::string_view text) {
        if (path.substr(at, text.size()) != text)
            unreadable();
        at += text.size();
    };
    const auto number = [&] {
        int value = 0;
        const auto [end, error]
            = std::from_chars(path.data() + at, path.data() + path.size(), value);
        if (error != std::errc())
            unreadable();
        at = static_cast<std::size_t>(end - path.data());
        return value;
    };
    while (at < path.size()) {
        expect(polygons.empty() ? "M " : " M ");
        polygons.emplace_back();
        for (;;) {
            const int x = number();
            expect(",");
            polygons.back().emplace_back(x, number());
            if (path.substr(at, 3) != " L ")
                break;
            at += 3;
        }
        expect(" Z");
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

cv::Mat rasterize_even_odd(const std::vector<std::vector<cv::Point>>& traced, cv::Size size)
{
    return rasterize_even_odd(as_polygons(traced), size);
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

// Draws a document's path as a viewer draws it, in two steps: the polygons' edges placed in the
// output's pixels (the viewBox scaled and centred), then each row filled by its sample lines, the
// even-odd spans between the crossings added to the row with their exact share of each pixel they
// cross.
#include "document/ink_raster.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace plumvera {

namespace {

// Lines across each pixel's height: a pixel's level is within 1/32 of its true coverage plus
// the edge's slope over half a line's height, below what a level 128 cut tells apart.
constexpr int SAMPLE_LINES_PER_PIXEL = 16;

// A point in the output's pixels.
struct OutputPoint
{
    double x = 0;
    double y = 0;
};

// An edge that is not horizontal, top to bottom in the output's pixels.
struct Edge
{
    double top = 0;
    double bottom = 0;
    double x_at_top = 0;
    double x_per_y = 0;
    double x_at(double y) const { return x_at_top + (y - top) * x_per_y; }
};

// The viewBox's placement in the output: one scale for both directions, the area centred along
// the other (an SVG's default, "xMidYMid meet").
struct Placement
{
    double scale = 1;
    double x_offset = 0;
    double y_offset = 0;
    OutputPoint operator()(const cv::Point& p) const
    {
        return { x_offset + p.x * scale, y_offset + p.y * scale };
    }
};

Placement placement(cv::Size area, const OutputSize& shown)
{
    const double scale
        = std::min(double(shown.width) / area.width, double(shown.height) / area.height);
    return { scale, (shown.width - area.width * scale) / 2,
        (shown.height - area.height * scale) / 2 };
}

std::vector<Edge> placed_edges(
    const std::vector<std::vector<cv::Point>>& polygons, const Placement& place)
{
    std::vector<Edge> edges;
    for (const auto& polygon : polygons)
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            OutputPoint a = place(polygon[i]);
            OutputPoint b = place(polygon[(i + 1) % polygon.size()]);
            if (a.y == b.y)
                continue; // crosses no sample line
            if (a.y > b.y)
                std::swap(a, b);
            edges.push_back({ a.y, b.y, a.x, (b.x - a.x) / (b.y - a.y) });
        }
    std::sort(
        edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.top < b.top; });
    return edges;
}

// A row's coverage as it is summed: the partly covered pixels at the ends of each span, and the
// wholly covered runs between them as steps, summed once the row is done.
class RowCoverage
{
public:
    explicit RowCoverage(int width)
        : ends_(std::size_t(width) + 1, 0.0f)
        , steps_(std::size_t(width) + 2, 0.0f)
        , width_(width)
    { }

    void add_span(double from, double to, float weight)
    {
        from = std::clamp(from, 0.0, double(width_));
        to = std::clamp(to, 0.0, double(width_));
        if (to <= from)
            return;
        const int first = static_cast<int>(from);
        const int last = static_cast<int>(to);
        if (first == last) {
            ends_[first] += float(to - from) * weight;
            return;
        }
        ends_[first] += float(first + 1 - from) * weight;
        steps_[first + 1] += weight;
        steps_[last] -= weight;
        ends_[last] += float(to - last) * weight; // the slot past the last pixel is never read
    }

    void write_and_clear(std::uint8_t* row)
    {
        float run = 0;
        for (int x = 0; x < width_; ++x) {
            run += steps_[x];
            const float covered = std::clamp(ends_[x] + run, 0.0f, 1.0f);
            row[x] = static_cast<std::uint8_t>(std::lround(covered * 255.0f));
        }
        std::fill(ends_.begin(), ends_.end(), 0.0f);
        std::fill(steps_.begin(), steps_.end(), 0.0f);
    }

private:
    std::vector<float> ends_;
    std::vector<float> steps_;
    int width_;
};

} // namespace

bool ink_picture_size_allowed(const OutputSize& shown)
{
    return shown.width > 0 && shown.height > 0
        && static_cast<long long>(shown.width) * shown.height <= MOST_INK_PICTURE_PIXELS;
}

cv::Mat ink_coverage(
    const std::vector<std::vector<cv::Point>>& polygons, cv::Size area, const OutputSize& shown)
{
    if (!ink_picture_size_allowed(shown))
        throw InkPictureTooLarge("a picture of " + std::to_string(shown.width) + " x "
            + std::to_string(shown.height) + " pixels cannot be made: at most "
            + std::to_string(MOST_INK_PICTURE_PIXELS / 1'000'000) + " megapixels");
    cv::Mat coverage(shown.height, shown.width, CV_8UC1, cv::Scalar(0));
    if (area.width <= 0 || area.height <= 0)
        return coverage;
    const std::vector<Edge> edges = placed_edges(polygons, placement(area, shown));

    constexpr float LINE_WEIGHT = 1.0f / SAMPLE_LINES_PER_PIXEL;
    RowCoverage row(shown.width);
    std::vector<const Edge*> active;
    std::vector<double> crossings;
    std::size_t next_edge = 0;
    for (int y = 0; y < shown.height; ++y) {
        if (active.empty() && (next_edge == edges.size() || edges[next_edge].top >= y + 1))
            continue; // nothing crosses this row: it stays clear
        for (int line = 0; line < SAMPLE_LINES_PER_PIXEL; ++line) {
            const double sample = y + (line + 0.5) / SAMPLE_LINES_PER_PIXEL;
            // Half-open from top to bottom, so a corner on a sample line counts once.
            while (next_edge < edges.size() && edges[next_edge].top <= sample)
                active.push_back(&edges[next_edge++]);
            std::erase_if(active, [sample](const Edge* edge) { return edge->bottom <= sample; });
            crossings.clear();
            for (const Edge* edge : active)
                if (edge->top <= sample)
                    crossings.push_back(edge->x_at(sample));
            std::sort(crossings.begin(), crossings.end());
            for (std::size_t i = 0; i + 1 < crossings.size(); i += 2)
                row.add_span(crossings[i], crossings[i + 1], LINE_WEIGHT);
        }
        row.write_and_clear(coverage.ptr<std::uint8_t>(y));
    }
    return coverage;
}

} // namespace plumvera

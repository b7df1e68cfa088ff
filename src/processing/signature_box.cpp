// The signature found in a picture, in the order signature_box() works:
//  0. cost: ink the tracer would refuse before finding its outlines is refused here too, before
//     any of the work below, which on such ink grows faster than the picture;
//  1. shapes: the ink's connected shapes (pixels joined at corners too), their boxes and areas;
//  2. left out: specks under the tracer's area floor, shapes in the band along the border, and,
//     once the others' thickness is measured (twice the greatest distance from their inside to
//     paper), shapes far thicker than the picture's strokes;
//  3. the signature: from the largest shape left, every shape near the box taken so far;
//  4. the box grown by a small margin, within the picture.
#include "processing/signature_box.h"

#include "ink_rules.h"
#include "processing/trace.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace plumvera {

namespace {

// The band along the border, as a share of the picture's smaller side: the desk, the sheet's
// edge and a shadow coming in from outside reach into it; a signature photographed or scanned
// with any paper around it does not.
constexpr double BORDER_BAND = 0.01;
// A shape this many times thicker than the picture's strokes (the middle of its shapes'
// thicknesses, by length) is no stroke: a shadow or an object lying on the sheet. A signature's own
// shapes are at most about twice as thick as its strokes, where strokes cross or a dot is pressed.
constexpr float FAR_THICKER = 4;
// Shapes this near the box taken so far belong to the signature, as a share of the picture's
// diagonal, and at least a share of the box's own: the i's dots, the separate letters, the
// initials beside a name.
constexpr double NEAR_IN_PICTURE = 0.04;
constexpr double NEAR_IN_SIGNATURE = 0.25;
// The margin of paper around the box, as a share of its diagonal, and at least some pixels.
constexpr double MARGIN_SHARE = 0.03;
constexpr int LEAST_MARGIN = 4;

struct Shape
{
    cv::Rect box;
    double area = 0;
    float thickness = 0; // twice the greatest distance from its inside to paper, in pixels
};

// The distance between two boxes (0 where they overlap or touch), in pixels.
double apart(const cv::Rect& a, const cv::Rect& b)
{
    const int dx = std::max({ 0, a.x - (b.x + b.width), b.x - (a.x + a.width) });
    const int dy = std::max({ 0, a.y - (b.y + b.height), b.y - (a.y + a.height) });
    return std::hypot(dx, dy);
}

double diagonal(const cv::Rect& box)
{
    return std::hypot(box.width, box.height);
}

} // namespace

CropBox signature_box(const cv::Mat& bitmap)
{
    CV_Assert(bitmap.type() == CV_8UC1);
    const CropBox whole { 0, 0, bitmap.cols, bitmap.rows };
    // 0. Cost: the bitmap's black is its levels below 128.
    refuse_costly_ink(bitmap);
    const cv::Mat ink = bitmap == 0;

    // 1. Shapes.
    cv::Mat labels;
    cv::Mat stats;
    cv::Mat centroids;
    const int count = cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8, CV_32S);
    std::vector<Shape> shapes(static_cast<std::size_t>(count));
    for (int label = 1; label < count; ++label) {
        Shape& shape = shapes[static_cast<std::size_t>(label)];
        shape.box = { stats.at<int>(label, cv::CC_STAT_LEFT), stats.at<int>(label, cv::CC_STAT_TOP),
            stats.at<int>(label, cv::CC_STAT_WIDTH), stats.at<int>(label, cv::CC_STAT_HEIGHT) };
        shape.area = stats.at<int>(label, cv::CC_STAT_AREA);
    }

    // 2. What is left out: specks and the band along the border first, from their boxes alone.
    const double smaller_side = std::min(ink.cols, ink.rows);
    const int band = static_cast<int>(std::ceil(BORDER_BAND * smaller_side));
    const cv::Rect inside_band(band, band, ink.cols - 2 * band, ink.rows - 2 * band);
    const double floor = smallest_shape_area(static_cast<double>(ink.total()));
    std::vector<int> kept;
    for (int label = 1; label < count; ++label) {
        const Shape& shape = shapes[static_cast<std::size_t>(label)];
        const bool in_band = (shape.box & inside_band) != shape.box;
        if (shape.area >= floor && !in_band)
            kept.push_back(label);
    }
    if (kept.empty())
        return whole;
    // The thickness of each shape kept, from the distance to paper within its box and the pixel of
    // paper around it: the nearest paper to any of its pixels lies there, reached through its own
    // pixels, so the distance is the whole picture's. The desk and the sheet's edge, in the band,
    // are never measured; where the boxes kept add up to more than the picture, it is measured
    // once whole.
    const cv::Rect picture(0, 0, ink.cols, ink.rows);
    const auto measured_box = [&](int label) {
        const cv::Rect& box = shapes[static_cast<std::size_t>(label)].box;
        return (box + cv::Size(2, 2) - cv::Point(1, 1)) & picture;
    };
    double measured_area = 0;
    for (const int label : kept)
        measured_area += measured_box(label).area();
    cv::Mat whole_distance;
    if (measured_area > static_cast<double>(ink.total()))
        cv::distanceTransform(ink, whole_distance, cv::DIST_L2, cv::DIST_MASK_3);
    std::vector<Shape> candidates;
    for (const int label : kept) {
        const cv::Rect box = measured_box(label);
        cv::Mat distance;
        if (whole_distance.empty())
            cv::distanceTransform(ink(box), distance, cv::DIST_L2, cv::DIST_MASK_3);
        else
            distance = whole_distance(box);
        Shape shape = shapes[static_cast<std::size_t>(label)];
        for (int y = 0; y < box.height; ++y) {
            const int* row_labels = labels.ptr<int>(box.y + y) + box.x;
            const float* row_distance = distance.ptr<float>(y);
            for (int x = 0; x < box.width; ++x)
                if (row_labels[x] == label)
                    shape.thickness = std::max(shape.thickness, 2 * row_distance[x]);
        }
        candidates.push_back(shape);
    }
    // The strokes' thickness: the middle of the shapes' thicknesses, each counted by its length
    // (its area over its thickness), so that a signature's long strokes outweigh a sprinkling of
    // grain, and a compact blob counts for little however much ink it holds.
    const auto length
        = [](const Shape& shape) { return shape.area / std::max(1.0f, shape.thickness); };
    std::vector<const Shape*> by_thickness;
    double total_length = 0;
    for (const Shape& shape : candidates) {
        by_thickness.push_back(&shape);
        total_length += length(shape);
    }
    std::sort(by_thickness.begin(), by_thickness.end(),
        [](const Shape* a, const Shape* b) { return a->thickness < b->thickness; });
    float strokes = by_thickness.back()->thickness;
    double counted = 0;
    for (const Shape* shape : by_thickness) {
        counted += length(*shape);
        if (2 * counted >= total_length) {
            strokes = shape->thickness;
            break;
        }
    }
    std::erase_if(
        candidates, [&](const Shape& shape) { return shape.thickness > FAR_THICKER * strokes; });

    // 3. The signature: the largest shape, then whatever lies near what is taken.
    std::sort(candidates.begin(), candidates.end(),
        [](const Shape& a, const Shape& b) { return a.area > b.area; });
    const double picture_diagonal = std::hypot(ink.cols, ink.rows);
    cv::Rect taken = candidates.front().box;
    std::vector<bool> in(candidates.size(), false);
    in.front() = true;
    for (bool grew = true; grew;) {
        grew = false;
        const double near
            = std::max(NEAR_IN_PICTURE * picture_diagonal, NEAR_IN_SIGNATURE * diagonal(taken));
        for (std::size_t i = 1; i < candidates.size(); ++i)
            if (!in[i] && apart(candidates[i].box, taken) <= near) {
                in[i] = true;
                taken |= candidates[i].box;
                grew = true;
            }
    }

    // 4. The margin.
    const int margin
        = std::max(LEAST_MARGIN, static_cast<int>(std::lround(MARGIN_SHARE * diagonal(taken))));
    const cv::Rect grown = (taken + cv::Size(2 * margin, 2 * margin) - cv::Point(margin, margin))
        & cv::Rect(0, 0, ink.cols, ink.rows);
    return { grown.x, grown.y, grown.x + grown.width, grown.y + grown.height };
}

} // namespace plumvera

// The signature found in a picture, in the order signature_box() works:
//  0. cost: ink the tracer would refuse before finding its outlines is refused here too, before
//     any of the work below, which on such ink grows faster than the picture;
//  1. shapes: the ink's connected shapes (pixels joined at corners too), their boxes and areas;
//  2. left out: specks under the tracer's area floor, shapes in the band along the border, and,
//     once the others' thickness is measured (twice the greatest distance from their inside to
//     paper), shapes far thicker than the picture's strokes;
//  3. printed lines of text left out: rows of small shapes of one height on a common baseline,
//     unless a stroke of the signature crosses them;
//  4. the signature: from the largest shape left, every shape near the box taken so far;
//  5. the box grown by a small margin, within the picture.
#include "trace/signature_box.h"

#include "trace/ink_rules.h"
#include "trace/trace.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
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

// Printed text: at least this many shapes in a row (letters, or words where the letters touch),
// each one's bottom within a share of its neighbour's height of the neighbour's, of nearly its
// height, within some heights of the next; no taller than a share of the tallest shape (the
// signature's sweep).
constexpr std::size_t LEAST_LETTERS_IN_ROW = 5;
constexpr double SAME_BASELINE = 0.25;
constexpr double SAME_HEIGHT = 1.5; // the taller of two letters over the shorter: x-height and
                                    // ascenders, words with and without capitals
constexpr double LETTER_GAP = 3.0;
constexpr double PRINT_AT_MOST = 0.5;
// A row's band: capitals and ascenders rise this many letter heights above its baseline, and
// descenders fall this many below.
constexpr double CAPITALS_ABOVE = 1.6;
constexpr double DESCENDERS_BELOW = 0.5;
// Beyond this many shapes, rows are not looked for: no page of a signature holds so many.
constexpr std::size_t MOST_SHAPES_FOR_ROWS = 20'000;

struct Shape
{
    int label = 0;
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

// Two letters of one printed line, b the next after a: one height, one baseline (held letter to
// letter, so that a line slanted with a sheet turned on the desk is still one), b to the right of
// a and near it.
bool next_letter(const cv::Rect& a, const cv::Rect& b)
{
    const double lower = std::min(a.height, b.height);
    const double higher = std::max(a.height, b.height);
    return b.x > a.x && b.x - (a.x + a.width) <= LETTER_GAP * a.height
        && std::abs((b.y + b.height) - (a.y + a.height)) <= SAME_BASELINE * lower
        && higher <= SAME_HEIGHT * lower;
}

// The printed lines of text among the letters (every shape of the ink, however small: a printed
// letter may be smaller than the smallest shape traced), each as the bands of its letters, which
// reach up to capitals' height and down to descenders'. From each small letter not yet in a line,
// the chain of the next letters to its right; a chain of enough of them is a line.
std::vector<std::vector<cv::Rect>> printed_lines(std::vector<cv::Rect> letters, int tallest)
{
    std::vector<std::vector<cv::Rect>> lines;
    if (letters.size() > MOST_SHAPES_FOR_ROWS)
        return lines;
    std::sort(letters.begin(), letters.end(),
        [](const cv::Rect& a, const cv::Rect& b) { return a.x < b.x; });
    std::vector<bool> in_line(letters.size(), false);
    for (std::size_t i = 0; i < letters.size(); ++i) {
        if (in_line[i] || letters[i].height > PRINT_AT_MOST * tallest || letters[i].height < 2)
            continue;
        std::vector<std::size_t> chain { i };
        for (;;) {
            const cv::Rect& last = letters[chain.back()];
            const int reach = last.x + last.width + static_cast<int>(LETTER_GAP * last.height);
            std::size_t next = letters.size();
            // The letters sorted by their left: the first that follows is the nearest.
            for (std::size_t j = chain.back() + 1; j < letters.size() && letters[j].x <= reach; ++j)
                if (!in_line[j] && next_letter(last, letters[j])) {
                    next = j;
                    break;
                }
            if (next == letters.size())
                break;
            chain.push_back(next);
        }
        if (chain.size() < LEAST_LETTERS_IN_ROW)
            continue;
        // A band from each letter to the next, so that what lies between two letters (a capital,
        // a comma) lies within one band.
        const auto band_of = [&](std::size_t k) {
            const cv::Rect& letter = letters[k];
            const int height = letter.height;
            const int baseline = letter.y + letter.height;
            const int top = baseline - static_cast<int>(std::ceil(CAPITALS_ABOVE * height));
            const int bottom = baseline + static_cast<int>(std::ceil(DESCENDERS_BELOW * height));
            return cv::Rect(letter.x - height, top, letter.width + 2 * height, bottom - top);
        };
        std::vector<cv::Rect> bands;
        for (std::size_t c = 0; c < chain.size(); ++c) {
            in_line[chain[c]] = true;
            cv::Rect band = band_of(chain[c]);
            if (c + 1 < chain.size())
                band |= band_of(chain[c + 1]);
            bands.push_back(band);
        }
        lines.push_back(std::move(bands));
    }
    return lines;
}

// The slant of the printed lines, as the rise of their baselines per pixel to the right: the one
// of a sheet turned up to 16 degrees either way that lines the letters' bottoms up best.
constexpr double MOST_SLANT_DEGREES = 16;
constexpr double SLANT_STEP_DEGREES = 0.5;
constexpr std::size_t LEAST_LETTERS_FOR_SLANT = 20;

double text_slant(const std::vector<cv::Rect>& letters, int tallest)
{
    std::vector<cv::Point2d> bottoms;
    std::vector<int> heights;
    for (const cv::Rect& letter : letters)
        if (letter.height >= 3 && letter.height <= PRINT_AT_MOST * tallest) {
            bottoms.emplace_back(letter.x + letter.width / 2.0, letter.y + letter.height);
            heights.push_back(letter.height);
        }
    if (bottoms.size() < LEAST_LETTERS_FOR_SLANT)
        return 0;
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    const double bin = std::max(1.0, heights[heights.size() / 2] / 3.0);
    double best_score = -1;
    double best = 0;
    for (double degrees = -MOST_SLANT_DEGREES; degrees <= MOST_SLANT_DEGREES;
         degrees += SLANT_STEP_DEGREES) {
        const double slope = std::tan(degrees * CV_PI / 180);
        std::vector<int> bins;
        for (const cv::Point2d& bottom : bottoms)
            bins.push_back(static_cast<int>(std::floor((bottom.y - slope * bottom.x) / bin)));
        std::sort(bins.begin(), bins.end());
        double score = 0;
        for (std::size_t i = 0; i < bins.size();) {
            std::size_t j = i;
            while (j < bins.size() && bins[j] == bins[i])
                ++j;
            score += static_cast<double>((j - i) * (j - i));
            i = j;
        }
        if (score > best_score) {
            best_score = score;
            best = slope;
        }
    }
    return best;
}

// Every shape's box with its rows measured along the slant (y less slope times x), so that a
// slanted line of text lies level; the columns stay as they are.
std::vector<cv::Rect> levelled_boxes(
    const cv::Mat& labels, const std::vector<Shape>& shapes, double slope)
{
    std::vector<cv::Rect> boxes(shapes.size());
    for (std::size_t i = 0; i < shapes.size(); ++i)
        boxes[i] = shapes[i].box;
    if (slope == 0)
        return boxes;
    std::vector<float> top(shapes.size(), std::numeric_limits<float>::max());
    std::vector<float> bottom(shapes.size(), std::numeric_limits<float>::lowest());
    for (int y = 0; y < labels.rows; ++y) {
        const int* row = labels.ptr<int>(y);
        for (int x = 0; x < labels.cols; ++x)
            if (row[x] > 0) {
                const auto level = static_cast<float>(y - slope * x);
                const auto label = static_cast<std::size_t>(row[x]);
                top[label] = std::min(top[label], level);
                bottom[label] = std::max(bottom[label], level);
            }
    }
    for (std::size_t i = 1; i < shapes.size(); ++i) {
        const int first = static_cast<int>(std::floor(top[i]));
        boxes[i].y = first;
        boxes[i].height = static_cast<int>(std::floor(bottom[i])) - first + 1;
    }
    return boxes;
}

// Leaves out the shapes of the printed lines, unless a shape that is not print (a stroke of the
// signature, taller than the line) crosses the line: then the line is the signature's as well.
void leave_out_print(std::vector<Shape>& shapes, const std::vector<int>& letter_labels,
    const std::vector<Shape>& all, const cv::Mat& labels)
{
    int tallest = 0;
    for (const Shape& shape : shapes)
        tallest = std::max(tallest, shape.box.height);
    std::vector<cv::Rect> letters;
    for (const int label : letter_labels)
        letters.push_back(all[static_cast<std::size_t>(label)].box);
    const double slope = text_slant(letters, tallest);
    const std::vector<cv::Rect> levelled = levelled_boxes(labels, all, slope);
    letters.clear();
    for (const int label : letter_labels)
        letters.push_back(levelled[static_cast<std::size_t>(label)]);
    const std::vector<std::vector<cv::Rect>> lines = printed_lines(letters, tallest);
    std::vector<bool> printed(shapes.size(), false);
    for (const std::vector<cv::Rect>& bands : lines) {
        cv::Rect line;
        for (const cv::Rect& band : bands)
            line |= band;
        bool crossed = false;
        std::vector<std::size_t> inside;
        for (std::size_t i = 0; i < shapes.size() && !crossed; ++i) {
            const cv::Rect& box = levelled[static_cast<std::size_t>(shapes[i].label)];
            if ((box & line).area() == 0)
                continue;
            for (const cv::Rect& band : bands) {
                if ((box & band) == box) {
                    inside.push_back(i);
                    break;
                }
                if ((box & band).area() > 0 && box.height > band.height) {
                    crossed = true;
                    break;
                }
            }
        }
        if (!crossed)
            for (const std::size_t i : inside)
                printed[i] = true;
    }
    std::size_t i = 0;
    std::erase_if(shapes, [&](const Shape&) { return printed[i++]; });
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
        shape.label = label;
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
    std::vector<int> letters; // every shape off the band, for the printed lines
    for (int label = 1; label < count; ++label) {
        const Shape& shape = shapes[static_cast<std::size_t>(label)];
        const bool in_band = (shape.box & inside_band) != shape.box;
        if (!in_band)
            letters.push_back(label);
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

    // 3. Printed lines of text.
    leave_out_print(candidates, letters, shapes, labels);
    if (candidates.empty())
        return whole;

    // 4. The signature: the largest shape, then whatever lies near what is taken.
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

    // 5. The margin.
    const int margin
        = std::max(LEAST_MARGIN, static_cast<int>(std::lround(MARGIN_SHARE * diagonal(taken))));
    const cv::Rect grown = (taken + cv::Size(2 * margin, 2 * margin) - cv::Point(margin, margin))
        & cv::Rect(0, 0, ink.cols, ink.rows);
    return { grown.x, grown.y, grown.x + grown.width, grown.y + grown.height };
}

} // namespace plumvera

// The sheet of paper in a picture, in the order find_sheet() works:
//  1. on the reduced picture, the ink closed away, and the sharp edges marked: where the level
//     changes by an eighth of itself or more from one pixel to the next (a shadow's soft edge
//     changes it by a few per cent), widened to close the short gaps where a shadow crosses the
//     sheet's edge;
//  2. from the brightest paper near the middle, the region reached without crossing them, grown
//     back by the widening;
//  3. its holes filled; taken as the sheet only when it is a fair part of the picture, nearly
//     convex, roughly a quadrilateral (cut by the frame, a few corners more) and clearly brighter
//     than what lies around it;
//  4. each of its sides placed on the picture itself, where the level rises most steeply from
//     the desk to the paper, then drawn a few pixels inside, so the edge's blur is no ink.
#include "tone/sheet.h"
#include "tone/gray_levels.h"
#include "tone/working_image.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

namespace plumvera {

namespace {

// The closing's square that takes the ink away, as a share of the reduced picture's long side:
// wider than a pen's stroke or a typed letter there, far narrower than the sheet.
constexpr double INK_CLOSING_SHARE = 0.02;
// A picture reduced by less than this is a crop or a small picture (a signature's PNG): all page.
constexpr int LEAST_REDUCTION = 2;
// The frame cuts a sheet that lies on the desk along at most this share of its outline; a region
// bounded mostly by the frame is the page itself with a shadow or an object on it.
constexpr double MOST_ON_FRAME = 0.5;
// A change of the level by this share of itself per reduced pixel is an edge no shadow makes.
constexpr float SHARP_EDGE = 0.12f;
// The longest gap in the sheet's edge closed, in reduced pixels either way.
constexpr int GAP = 4;
// The seed: among the brightest reduced pixels (within this of the 98th percentile), the one
// nearest the middle.
constexpr int SEED_BELOW_BRIGHTEST = 4;
// The region is a sheet on a desk only between these shares of the picture: smaller, it is a
// bright object or a patch of light; larger, the picture is all page.
constexpr double LEAST_SHEET_SHARE = 0.15;
constexpr double MOST_SHEET_SHARE = 0.95;
// Nearly convex, and its outline, simplified, of at most this many corners.
constexpr double LEAST_SOLIDITY = 0.93;
constexpr double OUTLINE_TOLERANCE = 0.02; // of its perimeter
constexpr std::size_t MOST_CORNERS = 8;
// What lies just around it is at most this share of the paper's brightness just inside.
constexpr double DESK_AT_MOST = 0.85;
constexpr int RING_CELLS = 4;
// Placing a side on the picture: points along it, the search across it (in reduced pixels either
// way, plus a few), the least rise that is an edge, and the share of points that must find it.
constexpr int SIDE_SAMPLES = 48;
constexpr int SEARCH_EXTRA = 4;
constexpr int LEAST_EDGE_RISE = 16;
constexpr double LEAST_SIDE_FOUND = 0.4;
// How far inside the paper's edge the outline is drawn, in pixels: past the lens's blur and the
// sharpening's halo.
constexpr double INSET = 3.0;

// A straight side: a point on it, its direction, and the normal pointing into the sheet.
struct Side
{
    cv::Point2d point;
    cv::Point2d direction;
    cv::Point2d inward;
    bool frame = false; // the picture's own edge
};

std::optional<cv::Point2d> crossing(const Side& a, const Side& b)
{
    const double det = a.direction.x * b.direction.y - a.direction.y * b.direction.x;
    if (std::abs(det) < 1e-6)
        return std::nullopt;
    const cv::Point2d d = b.point - a.point;
    const double t = (d.x * b.direction.y - d.y * b.direction.x) / det;
    return a.point + t * a.direction;
}

double level_at(const cv::Mat& gray, cv::Point2d p)
{
    const int x = std::clamp(static_cast<int>(std::lround(p.x)), 0, gray.cols - 1);
    const int y = std::clamp(static_cast<int>(std::lround(p.y)), 0, gray.rows - 1);
    return gray.at<std::uint8_t>(y, x);
}

// The side between two corners placed where the picture's level rises most steeply into the
// sheet, near the coarse side; none when too few points along it find such a rise.
std::optional<Side> placed_side(const cv::Mat& gray, const Side& coarse, double length, int factor)
{
    const int reach = 3 * factor + SEARCH_EXTRA;
    std::vector<cv::Point2f> found;
    for (int i = 0; i < SIDE_SAMPLES; ++i) {
        const double t = length * (0.1 + 0.8 * i / (SIDE_SAMPLES - 1));
        const cv::Point2d on = coarse.point + t * coarse.direction;
        // Levels across the side, each the mean of five along it.
        std::vector<double> across(static_cast<std::size_t>(2 * reach + 1));
        for (int s = -reach; s <= reach; ++s) {
            double sum = 0;
            for (int k = -2; k <= 2; ++k)
                sum += level_at(gray, on + s * coarse.inward + k * coarse.direction);
            across[static_cast<std::size_t>(s + reach)] = sum / 5;
        }
        double best = LEAST_EDGE_RISE;
        std::optional<int> at;
        for (int s = 1; s + 1 < static_cast<int>(across.size()); ++s) {
            const double rise
                = across[static_cast<std::size_t>(s + 1)] - across[static_cast<std::size_t>(s - 1)];
            if (rise > best) {
                best = rise;
                at = s - reach;
            }
        }
        if (at)
            found.emplace_back(on + *at * coarse.inward);
    }
    if (found.size() < LEAST_SIDE_FOUND * SIDE_SAMPLES)
        return std::nullopt;
    cv::Vec4f line;
    cv::fitLine(found, line, cv::DIST_HUBER, 0, 0.01, 0.01);
    Side side = coarse;
    side.point = { line[2], line[3] };
    side.direction = { line[0], line[1] };
    if (side.direction.dot(coarse.direction) < 0)
        side.direction = -side.direction;
    side.inward = { -side.direction.y, side.direction.x };
    if (side.inward.dot(coarse.inward) < 0)
        side.inward = -side.inward;
    return side;
}

double mean_under(const cv::Mat& levels, const cv::Mat& mask)
{
    return cv::countNonZero(mask) > 0 ? cv::mean(levels, mask)[0] : 0.0;
}

// Where the level changes by SHARP_EDGE of itself or more per pixel (OpenCV's 3 x 3 Sobel
// gradient over 8, against the level, at least 16), in one pass of whole numbers: no picture of
// gradients is made, so a photo that is all page costs next to nothing more.
cv::Mat sharp_edges(const cv::Mat& levels)
{
    cv::Mat edges = cv::Mat::zeros(levels.size(), CV_8UC1);
    const int last_x = levels.cols - 1;
    // |gradient| / 8 > SHARP_EDGE x level, squared and in whole numbers: the Sobel sums are at
    // most 4 x 255 each way.
    const double scale = 8.0 * SHARP_EDGE;
    for (int y = 0; y < levels.rows; ++y) {
        // Mirrored at the edges, the edge itself left out, as OpenCV's default border does.
        const std::uint8_t* above = levels.ptr<std::uint8_t>(
            cv::borderInterpolate(y - 1, levels.rows, cv::BORDER_REFLECT_101));
        const std::uint8_t* row = levels.ptr<std::uint8_t>(y);
        const std::uint8_t* below = levels.ptr<std::uint8_t>(
            cv::borderInterpolate(y + 1, levels.rows, cv::BORDER_REFLECT_101));
        std::uint8_t* out = edges.ptr<std::uint8_t>(y);
        for (int x = 0; x <= last_x; ++x) {
            const int left = x > 0 ? x - 1 : std::min(1, last_x);
            const int right = x < last_x ? x + 1 : std::max(last_x - 1, 0);
            const int dx = (above[right] + 2 * row[right] + below[right])
                - (above[left] + 2 * row[left] + below[left]);
            const int dy = (below[left] + 2 * below[x] + below[right])
                - (above[left] + 2 * above[x] + above[right]);
            const double limit = scale * std::max<int>(row[x], 16);
            if (static_cast<double>(dx * dx + dy * dy) > limit * limit)
                out[x] = 255;
        }
    }
    return edges;
}

} // namespace

std::vector<SheetSpan> sheet_spans(const Sheet& sheet, cv::Size size)
{
    std::vector<SheetSpan> spans(static_cast<std::size_t>(std::max(size.height, 0)));
    if (sheet.is_whole_picture()) {
        for (SheetSpan& span : spans)
            span = { 0, size.width };
        return spans;
    }
    const std::vector<cv::Point>& corners = sheet.outline;
    for (int y = 0; y < size.height; ++y) {
        double low = std::numeric_limits<double>::infinity();
        double high = -low;
        for (std::size_t i = 0; i < corners.size(); ++i) {
            const cv::Point a = corners[i];
            const cv::Point b = corners[(i + 1) % corners.size()];
            if (y < std::min(a.y, b.y) || y > std::max(a.y, b.y))
                continue;
            if (a.y == b.y) {
                low = std::min({ low, double(a.x), double(b.x) });
                high = std::max({ high, double(a.x), double(b.x) });
                continue;
            }
            const double x = a.x + double(y - a.y) * (b.x - a.x) / double(b.y - a.y);
            low = std::min(low, x);
            high = std::max(high, x);
        }
        if (low > high)
            continue;
        const int first = std::clamp(static_cast<int>(std::ceil(low)), 0, size.width);
        const int last = std::clamp(static_cast<int>(std::floor(high)) + 1, first, size.width);
        spans[static_cast<std::size_t>(y)] = { first, last };
    }
    return spans;
}

Sheet find_sheet(const cv::Mat& gray, const cv::Mat& reduced, int factor)
{
    CV_Assert(gray.type() == CV_8UC1 && reduced.type() == CV_8UC1);
    const Sheet whole;
    if (factor < LEAST_REDUCTION || std::min(reduced.cols, reduced.rows) < 32)
        return whole;

    // 1. The ink closed away.
    const int long_side = std::max(reduced.cols, reduced.rows);
    const int side = std::max(3, static_cast<int>(INK_CLOSING_SHARE * long_side) | 1);
    cv::Mat closed;
    cv::morphologyEx(reduced, closed, cv::MORPH_CLOSE,
        cv::getStructuringElement(cv::MORPH_RECT, cv::Size(side, side)), cv::Point(-1, -1), 1,
        cv::BORDER_REPLICATE);
    // How steeply the level changes at each pixel, against the level itself: a shadow's soft
    // edge changes the paper by a few per cent a pixel, the sheet's edge by a quarter or more,
    // even where the shadow crosses it.
    cv::Mat barrier = sharp_edges(closed);
    // Where the sheet's edge is weakest (a shadow's edge crossing it, the desk nearly as bright
    // as the shadowed paper) a short gap opens in it: closed by the barrier's widening.
    const cv::Mat gap_square
        = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * GAP + 1, 2 * GAP + 1));
    cv::dilate(barrier, barrier, gap_square);

    // 2. The seed, and the region reached from it within the barrier.
    const Histogram counts = histogram_of(closed);
    const auto total = static_cast<long long>(closed.total());
    int bright = 255;
    for (long long above = 0; bright > 0; --bright) {
        above += counts[static_cast<std::size_t>(bright)];
        if (50 * above >= total)
            break;
    }
    const cv::Point2d middle(closed.cols / 2.0, closed.rows / 2.0);
    cv::Point seed(-1, -1);
    double nearest = std::numeric_limits<double>::infinity();
    for (int y = 0; y < closed.rows; ++y)
        for (int x = 0; x < closed.cols; ++x)
            if (!barrier.at<std::uint8_t>(y, x)
                && closed.at<std::uint8_t>(y, x) + SEED_BELOW_BRIGHTEST >= bright) {
                const double d = std::hypot(x - middle.x, y - middle.y);
                if (d < nearest) {
                    nearest = d;
                    seed = { x, y };
                }
            }
    if (seed.x < 0)
        return whole;
    cv::Mat reached = cv::Mat::zeros(closed.rows + 2, closed.cols + 2, CV_8UC1);
    cv::Mat inner = reached(cv::Rect(1, 1, closed.cols, closed.rows));
    inner.setTo(1, barrier);
    cv::floodFill(closed, reached, seed, cv::Scalar(), nullptr, cv::Scalar(255), cv::Scalar(255),
        4 | cv::FLOODFILL_MASK_ONLY | cv::FLOODFILL_FIXED_RANGE | (255 << 8));
    cv::Mat region = inner == 255;
    // Back out to the edge the widened barrier kept it from.
    cv::dilate(region, region, gap_square);

    // 3. Its holes filled; a sheet only when it looks like one.
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(region.clone(), contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    if (contours.empty())
        return whole;
    const auto largest = std::max_element(contours.begin(), contours.end(),
        [](const auto& a, const auto& b) { return cv::contourArea(a) < cv::contourArea(b); });
    const double area = cv::contourArea(*largest);
    const double share = area / static_cast<double>(total);
    if (share < LEAST_SHEET_SHARE || share > MOST_SHEET_SHARE)
        return whole;
    std::vector<cv::Point> hull;
    cv::convexHull(*largest, hull);
    if (area < LEAST_SOLIDITY * cv::contourArea(hull))
        return whole;
    std::vector<cv::Point> corners;
    cv::approxPolyDP(hull, corners, OUTLINE_TOLERANCE * cv::arcLength(hull, true), true);
    if (corners.size() < 4 || corners.size() > MOST_CORNERS)
        return whole;
    cv::Mat filled = cv::Mat::zeros(closed.size(), CV_8UC1);
    cv::fillConvexPoly(filled, hull, cv::Scalar(255));
    const cv::Mat ring_square = cv::getStructuringElement(
        cv::MORPH_RECT, cv::Size(2 * RING_CELLS + 1, 2 * RING_CELLS + 1));
    cv::Mat grown;
    cv::Mat shrunk;
    cv::dilate(filled, grown, ring_square);
    cv::erode(filled, shrunk, ring_square);
    const double outside = mean_under(closed, grown & ~filled);
    const double inside = mean_under(closed, filled & ~shrunk);
    if (outside > DESK_AT_MOST * inside)
        return whole;

    // 4. Each side placed on the picture and drawn inside the paper's edge.
    const auto full = [&](cv::Point p) {
        return cv::Point2d((p.x + 0.5) * factor - 0.5, (p.y + 0.5) * factor - 0.5);
    };
    cv::Point2d centre(0, 0);
    for (const cv::Point& corner : corners)
        centre += full(corner);
    centre *= 1.0 / static_cast<double>(corners.size());
    const double frame_reach = 1.5;
    const auto on_frame = [&](cv::Point a, cv::Point b) {
        return (a.x <= frame_reach && b.x <= frame_reach)
            || (a.y <= frame_reach && b.y <= frame_reach)
            || (a.x >= closed.cols - 1 - frame_reach && b.x >= closed.cols - 1 - frame_reach)
            || (a.y >= closed.rows - 1 - frame_reach && b.y >= closed.rows - 1 - frame_reach);
    };
    std::vector<Side> sides;
    double perimeter = 0;
    double on_frame_length = 0;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const cv::Point a = corners[i];
        const cv::Point b = corners[(i + 1) % corners.size()];
        Side coarse;
        coarse.point = full(a);
        const cv::Point2d along = full(b) - full(a);
        const double length = std::hypot(along.x, along.y);
        if (length < 1)
            continue;
        perimeter += length;
        coarse.direction = along * (1.0 / length);
        coarse.inward = { -coarse.direction.y, coarse.direction.x };
        if (coarse.inward.dot(centre - coarse.point) < 0)
            coarse.inward = -coarse.inward;
        if (on_frame(a, b)) {
            // The frame cuts the sheet here: the side is the picture's edge, a pixel beyond it.
            coarse.frame = true;
            on_frame_length += length;
            coarse.point -= coarse.inward * static_cast<double>(factor);
            sides.push_back(coarse);
            continue;
        }
        std::optional<Side> placed = placed_side(gray, coarse, length, factor);
        if (!placed)
            return whole; // an edge the picture does not show is no sheet's
        placed->point += INSET * placed->inward;
        sides.push_back(*placed);
    }
    if (sides.size() < 3 || on_frame_length > MOST_ON_FRAME * perimeter)
        return whole;
    std::vector<cv::Point> refined;
    for (std::size_t i = 0; i < sides.size(); ++i) {
        const std::optional<cv::Point2d> corner
            = crossing(sides[(i + sides.size() - 1) % sides.size()], sides[i]);
        if (!corner)
            return whole;
        // A corner far from where the reduced picture saw it is not this sheet's.
        const cv::Point2d seen = full(corners[i]);
        if (std::hypot(corner->x - seen.x, corner->y - seen.y) > 4.0 * factor + SEARCH_EXTRA)
            return whole;
        refined.emplace_back(
            static_cast<int>(std::lround(corner->x)), static_cast<int>(std::lround(corner->y)));
    }
    Sheet sheet;
    cv::convexHull(refined, sheet.outline);
    return sheet;
}

void lighten_off_sheet(cv::Mat& gray, const Sheet& sheet)
{
    CV_Assert(gray.type() == CV_8UC1);
    if (sheet.is_whole_picture())
        return;
    const std::vector<SheetSpan> spans = sheet_spans(sheet, gray.size());
    cv::parallel_for_(cv::Range(0, gray.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            std::uint8_t* row = gray.ptr<std::uint8_t>(y);
            const SheetSpan span = spans[static_cast<std::size_t>(y)];
            const auto lighten
                = [](std::uint8_t& level) { level = static_cast<std::uint8_t>(128 + level / 2); };
            std::for_each(row, row + span.first, lighten);
            std::for_each(row + span.last, row + gray.cols, lighten);
        }
    });
}

} // namespace plumvera

// Every stroke the bitmap shows is in the saved path, however fine the pen: hairlines, strokes
// joined only at a corner, small letters, ink along the picture's edge.
#include "document/svg_document.h"
#include "tone/tone_proposal.h"
#include "tone/working_image.h"
#include "trace/trace.h"

#include "handwriting.h"
#include "path_raster.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <string>
#include <vector>

using namespace plumvera;

namespace {

using plumvera::testing::magnified;
using plumvera::testing::rasterize_even_odd;

// What the path may lose of the true ink against the bitmap: a sliver of rounding.
constexpr double MOST_LOST_AGAINST_THE_BITMAP = 0.02;
// How much of its own bitmap the path must hold, ink by ink.
constexpr double LEAST_OVERLAP_WITH_THE_BITMAP = 0.85;

double overlap(const cv::Mat& a, const cv::Mat& b)
{
    const double either = cv::countNonZero(a | b);
    return either > 0 ? cv::countNonZero(a & b) / either : 1.0;
}

// The whole road at the proposed offsets, as the window and the batch command take it.
TraceResult traced_at_the_defaults(const cv::Mat& gray)
{
    const ToneSource source = tone_source_of_gray(gray.clone());
    const ToneOffsets offsets = propose_offsets(source);
    return trace(working_image(source, offsets.brightness, offsets.contrast));
}

struct Overlaps
{
    double bitmap_with_truth = 0;
    double path_with_truth = 0;
    double path_with_bitmap = 0;
    // The same at `reduction` times the size, against the drawing itself.
    double magnified_bitmap_with_truth = 0;
    double magnified_path_with_truth = 0;
};

// The handwriting drawn with a pen `reduction` times the given width on a page `reduction` times
// the size, then averaged down as a camera or a scanner does: the ink is known to the pixel, and
// the drawing itself is the truth at `reduction` times the size.
Overlaps thin_pen_overlaps(double pen, double scale, int reduction)
{
    const int drawn_pen = static_cast<int>(pen * reduction + 0.5);
    const cv::Mat drawing = plumvera::testing::handwriting(drawn_pen, scale * reduction);
    cv::Mat page;
    cv::resize(drawing, page, drawing.size() / reduction, 0, 0, cv::INTER_AREA);
    cv::Mat coverage;
    cv::resize(drawing < 128, coverage, page.size(), 0, 0, cv::INTER_AREA);
    const cv::Mat truth = coverage >= 128;

    const TraceResult traced = traced_at_the_defaults(page);
    const cv::Mat bitmap_ink = traced.bitmap == 0;
    const cv::Mat path = rasterize_even_odd(traced.polygons, page.size());

    const cv::Rect drawn_area(0, 0, page.cols * reduction, page.rows * reduction);
    const cv::Mat drawn_ink = drawing(drawn_area) < 128;
    cv::Mat magnified_pixels;
    cv::resize(bitmap_ink, magnified_pixels, drawn_area.size(), 0, 0, cv::INTER_NEAREST);
    const cv::Mat magnified_path = rasterize_even_odd(
        magnified(plumvera::testing::as_polygons(traced.polygons), reduction), drawn_area.size());
    return { overlap(bitmap_ink, truth), overlap(path, truth), overlap(path, bitmap_ink),
        overlap(magnified_pixels, drawn_ink), overlap(magnified_path, drawn_ink) };
}

// Hairlines (up to two pixels across) keep their pixels: every pixel the bitmap shows, and no
// more. A pen three pixels wide runs three or four pixels across and has an edge of its own, drawn
// between the pixels: placed larger it holds the drawn ink better than the bitmap's staircase of
// pixels does, and at its own size within a quarter-pixel of rounding of the bitmap's width.
TEST(ThinStrokes, ThePathHoldsWhatTheBitmapShowsAtEveryPenWidth)
{
    // The share of the true ink a three-pixel stroke may lose against the bitmap at its own size:
    // whole-number corners are up to half a pixel off a smooth edge on either side.
    constexpr double MOST_LOST_BY_A_SMOOTH_STROKE = 0.045;
    constexpr double WIDEST_HAIRLINE = 2.0;
    struct Case
    {
        double pen;
        double scale;
        int reduction;
    };
    const Case cases[] = {
        { .pen = 1.0, .scale = 1.0, .reduction = 4 }, { .pen = 1.5, .scale = 1.0, .reduction = 4 },
        { .pen = 2.0, .scale = 1.0, .reduction = 4 }, { .pen = 3.0, .scale = 1.0, .reduction = 4 },
        { .pen = 1.5, .scale = 0.5, .reduction = 4 }, // a small signature picture, 450 pixels wide
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("pen " + std::to_string(c.pen) + ", scale " + std::to_string(c.scale));
        const Overlaps measured = thin_pen_overlaps(c.pen, c.scale, c.reduction);
        std::printf("pen %.1f px, scale %.1f: bitmap/truth %.3f, path/truth %.3f, path/bitmap "
                    "%.3f; at %dx bitmap %.3f, path %.3f\n",
            c.pen, c.scale, measured.bitmap_with_truth, measured.path_with_truth,
            measured.path_with_bitmap, c.reduction, measured.magnified_bitmap_with_truth,
            measured.magnified_path_with_truth);
        const bool hairline = c.pen <= WIDEST_HAIRLINE;
        EXPECT_GE(measured.path_with_truth,
            measured.bitmap_with_truth
                - (hairline ? MOST_LOST_AGAINST_THE_BITMAP : MOST_LOST_BY_A_SMOOTH_STROKE));
        EXPECT_GE(measured.path_with_bitmap, LEAST_OVERLAP_WITH_THE_BITMAP);
        if (!hairline) {
            EXPECT_GT(measured.magnified_path_with_truth, measured.magnified_bitmap_with_truth);
        }
    }
}

// The ink pixels of the picture that the rendered path leaves out.
int ink_left_out(const cv::Mat& page, const TraceResult& traced)
{
    const cv::Mat path = rasterize_even_odd(traced.polygons, page.size());
    return cv::countNonZero((ink_levels_bitmap(page) == 0) & ~path);
}

TEST(ThinStrokes, OnePixelLinesInEveryDirectionAndCornerJoinsAreKept)
{
    const auto blank = [] { return cv::Mat(240, 240, CV_8UC1, cv::Scalar(255)); };
    struct Case
    {
        const char* what;
        cv::Mat page;
    };
    std::vector<Case> cases;
    {
        cv::Mat page = blank();
        page(cv::Rect(20, 100, 200, 1)).setTo(0);
        cases.push_back({ "horizontal", page });
    }
    {
        cv::Mat page = blank();
        page(cv::Rect(100, 20, 1, 200)).setTo(0);
        cases.push_back({ "vertical", page });
    }
    {
        cv::Mat page = blank();
        for (int i = 0; i < 200; ++i)
            page.at<std::uint8_t>(20 + i, 20 + i) = 0; // joined only at corners
        cases.push_back({ "diagonal", page });
    }
    {
        cv::Mat page = blank();
        for (int i = 0; i < 200; ++i)
            page.at<std::uint8_t>(100 + i / 5, 20 + i) = 0; // a shallow slant
        cases.push_back({ "shallow slant", page });
    }
    {
        cv::Mat page = blank();
        page(cv::Rect(50, 50, 3, 40)).setTo(0);
        page(cv::Rect(53, 90, 40, 3)).setTo(0); // touches the first only at a corner
        cases.push_back({ "two strokes meeting at a corner", page });
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TraceResult traced = trace(c.page);
        EXPECT_EQ(ink_left_out(c.page, traced), 0) << ::testing::PrintToString(traced.polygons);
    }
}

TEST(ThinStrokes, SpecksAndPinholesOfUpToFivePixelsStillGo)
{
    cv::Mat page(120, 200, CV_8UC1, cv::Scalar(255));
    // Specks of one to five pixels, one of them diagonal.
    page(cv::Rect(10, 10, 1, 1)).setTo(0);
    page(cv::Rect(20, 10, 2, 1)).setTo(0);
    page(cv::Rect(30, 10, 3, 1)).setTo(0);
    page(cv::Rect(40, 10, 2, 2)).setTo(0);
    for (int i = 0; i < 5; ++i)
        page.at<std::uint8_t>(10 + i, 60 + i) = 0;
    // A solid block with pinholes of one to five pixels, and one hole of six that stays.
    page(cv::Rect(20, 40, 160, 60)).setTo(0);
    page(cv::Rect(30, 50, 1, 1)).setTo(255);
    page(cv::Rect(50, 50, 5, 1)).setTo(255);
    page(cv::Rect(70, 50, 2, 2)).setTo(255);
    page(cv::Rect(100, 60, 3, 2)).setTo(255);

    const TraceResult traced = trace(page);
    const cv::Mat path = rasterize_even_odd(traced.polygons, page.size());
    EXPECT_EQ(cv::countNonZero(path(cv::Rect(0, 0, 200, 30))), 0) << "a speck was traced";
    cv::Mat expected(page.size(), CV_8UC1, cv::Scalar(0));
    expected(cv::Rect(20, 40, 160, 60)).setTo(255);
    expected(cv::Rect(100, 60, 3, 2)).setTo(0);
    EXPECT_EQ(cv::norm(path, expected, cv::NORM_INF), 0)
        << ::testing::PrintToString(traced.polygons);
}

TEST(ThinStrokes, EveryLetterOfAPageOfSmallTextIsKept)
{
    // Small letters with one-pixel strokes, as a scanned page at low resolution gives them.
    cv::Mat page(120, 400, CV_8UC1, cv::Scalar(255));
    const char* lines[] = { "The quick brown fox jumps over", "the lazy dog: 0123456789 (x/y)",
        "Signat: Maria Puig i Ferrer, 2026" };
    for (int i = 0; i < 3; ++i)
        cv::putText(page, lines[i], cv::Point(6, 30 + 35 * i), cv::FONT_HERSHEY_PLAIN, 1.2,
            cv::Scalar(0), 1, cv::LINE_8);

    const TraceResult traced = trace(page);
    const cv::Mat bitmap_ink = ink_levels_bitmap(page) == 0;
    const cv::Mat path = rasterize_even_odd(traced.polygons, page.size());
    cv::Mat labels;
    const int shapes = cv::connectedComponents(bitmap_ink, labels, 8);
    int letters_lost = 0;
    for (int shape = 1; shape < shapes; ++shape) {
        const cv::Mat pixels = labels == shape;
        const int in_path = cv::countNonZero(pixels & path);
        if (cv::countNonZero(pixels) >= 6 && in_path < cv::countNonZero(pixels) * 0.9)
            ++letters_lost;
    }
    EXPECT_EQ(letters_lost, 0);
    const double lost_share
        = 1.0 - cv::countNonZero(bitmap_ink & path) / double(cv::countNonZero(bitmap_ink));
    std::printf(
        "text page: %d shapes, share of the bitmap's ink lost %.3f\n", shapes - 1, lost_share);
    EXPECT_LE(lost_share, 0.02);
}

TEST(ThinStrokes, InkAlongThePicturesEdgeReachesTheEdge)
{
    cv::Mat page(60, 200, CV_8UC1, cv::Scalar(255));
    // A blurred bar touching the bottom and the right edge, as a defocused page's last row.
    page(cv::Rect(20, 52, 180, 8)).setTo(0);
    page(cv::Rect(190, 10, 10, 50)).setTo(0);
    cv::GaussianBlur(page, page, cv::Size(5, 5), 1.2);

    const TraceResult traced = trace(page);
    const cv::Mat path = rasterize_even_odd(traced.polygons, page.size());
    const cv::Mat bitmap_ink = ink_levels_bitmap(page) == 0;
    EXPECT_EQ(cv::countNonZero(bitmap_ink.row(59) & ~path.row(59)), 0);
    EXPECT_EQ(cv::countNonZero(bitmap_ink.col(199) & ~path.col(199)), 0);
}

} // namespace

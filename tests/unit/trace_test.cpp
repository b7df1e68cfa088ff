#include "core/error.h"
#include "trace/pixel_outline.h"
#include "trace/trace.h"

#include "handwriting.h"
#include "hostile_files.h"
#include "synthetic_images.h"
#include "trace/signature_box.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <regex>
#include <string>
#include <vector>

using namespace plumvera;

namespace {

// cv::Mat takes rows before columns, so height goes first here while callers give width first.
cv::Mat page(int width, int height)
{
    return cv::Mat(height, width, CV_8UC1, cv::Scalar(255));
}

// image(area) is a view of the same pixels, so setTo writes into the caller's image without a copy
// back. The area must lie inside the image, or OpenCV throws.
void ink(cv::Mat& image, cv::Rect area, int level = 0)
{
    image(area).setTo(cv::Scalar(level));
}

using Polygons = std::vector<std::vector<cv::Point>>;

TEST(Trace, BlankPageGivesNoPathAndAWhiteBitmap)
{
    const TraceResult result = trace(page(100, 50));
    EXPECT_EQ(result.polygons, Polygons {});
    EXPECT_EQ(result.bitmap.size(), cv::Size(100, 50));
    EXPECT_EQ(cv::countNonZero(result.bitmap != 255), 0);
}

TEST(Trace, SquareGivesOneSubpathAlongItsPixelEdges)
{
    cv::Mat image = page(60, 40);
    ink(image, { 10, 10, 20, 20 });
    const TraceResult result = trace(image);
    EXPECT_EQ(result.polygons, (Polygons { { { 10, 10 }, { 30, 10 }, { 30, 30 }, { 10, 30 } } }));
}

TEST(Trace, BitmapSplitsAt128)
{
    // Squares of 9 pixels, more than a speck: levels 127, 128 and 0.
    cv::Mat image = page(16, 5);
    ink(image, { 1, 1, 3, 3 }, 127);
    ink(image, { 6, 1, 3, 3 }, 128);
    ink(image, { 11, 1, 3, 3 }, 0);
    const TraceResult result = trace(image);
    cv::Mat expected = page(16, 5);
    ink(expected, { 1, 1, 3, 3 });
    ink(expected, { 11, 1, 3, 3 });
    EXPECT_EQ(cv::norm(result.bitmap, expected, cv::NORM_INF), 0);
    EXPECT_EQ(result.polygons.size(), 2u);
}

// The right pane and --bitmap show what the document holds. On a 12-megapixel picture shapes and
// holes under 96 pixels are left out of the path: the bitmap leaves them out too, the dropped
// hole filled with everything in it, as the path's outline round it fills it.
TEST(Trace, BitmapHoldsWhatThePathHolds)
{
    cv::Mat image = page(4000, 3000);
    ink(image, { 1000, 1000, 400, 40 }); // a stroke
    ink(image, { 1100, 1015, 9, 9 }, 255); // a hole of 81 pixels in it
    ink(image, { 1103, 1018, 3, 3 }); // with a dot of 9 inside
    ink(image, { 2000, 2000, 9, 9 }); // a dot of 81 pixels on its own
    ink(image, { 3000, 2000, 11, 11 }); // a dot of 121, which stays
    const TraceResult result = trace(image);

    cv::Mat expected = page(4000, 3000);
    ink(expected, { 1000, 1000, 400, 40 });
    ink(expected, { 3000, 2000, 11, 11 });
    EXPECT_EQ(cv::norm(result.bitmap, expected, cv::NORM_INF), 0);
    EXPECT_EQ(result.polygons,
        (Polygons { { { 1000, 1000 }, { 1400, 1000 }, { 1400, 1040 }, { 1000, 1040 } },
            { { 3000, 2000 }, { 3011, 2000 }, { 3011, 2011 }, { 3000, 2011 } } }));
}

TEST(Trace, RingKeepsItsHoleAsASecondSubpath)
{
    cv::Mat image = page(80, 80);
    cv::circle(image, { 40, 40 }, 25, cv::Scalar(0), cv::FILLED);
    cv::circle(image, { 40, 40 }, 12, cv::Scalar(255), cv::FILLED);
    const TraceResult result = trace(image);
    ASSERT_EQ(result.polygons.size(), 2u);
    // The ring's outline, then its hole's: both round the centre, the hole within the ring.
    const std::vector<cv::Point>& ring = result.polygons[0];
    const std::vector<cv::Point>& hole = result.polygons[1];
    EXPECT_GT(cv::pointPolygonTest(ring, cv::Point2f(40, 40), false), 0);
    EXPECT_GT(cv::pointPolygonTest(hole, cv::Point2f(40, 40), false), 0);
    for (const cv::Point& corner : hole)
        EXPECT_GT(cv::pointPolygonTest(ring, corner, false), 0) << corner;
    EXPECT_LT(cv::contourArea(hole), cv::contourArea(ring));
}

TEST(Trace, AreaLimitDropsSpecksAndKeepsBlobsAtTheLimit)
{
    struct Case
    {
        const char* what;
        cv::Size image;
        cv::Rect blob;
        std::size_t polygons;
    };
    const Case cases[] = {
        { .what = "one dark pixel is a speck",
            .image = { 100, 100 },
            .blob = { 50, 50, 1, 1 },
            .polygons = 0 },
        { .what = "5 pixels in a row: a speck",
            .image = { 100, 100 },
            .blob = { 50, 50, 5, 1 },
            .polygons = 0 },
        { .what = "6 pixels in a row: a stroke, at the limit",
            .image = { 100, 100 },
            .blob = { 50, 50, 6, 1 },
            .polygons = 1 },
        { .what = "2 x 3 blob: 6 pixels, at the limit",
            .image = { 100, 100 },
            .blob = { 50, 50, 2, 3 },
            .polygons = 1 },
        { .what = "the limit grows with the image: 48 on 3000 x 2000",
            .image = { 3000, 2000 },
            .blob = { 50, 50, 6, 7 },
            .polygons = 0 },
        { .what = "and a blob of 48 pixels stays",
            .image = { 3000, 2000 },
            .blob = { 50, 50, 6, 8 },
            .polygons = 1 },
    };
    for (const auto& c : cases) {
        cv::Mat image = page(c.image.width, c.image.height);
        ink(image, c.blob);
        EXPECT_EQ(trace(image).polygons.size(), c.polygons) << c.what;
    }
}

TEST(Trace, HolesBelowTheAreaLimitAreFilled)
{
    cv::Mat small_hole = page(60, 60);
    ink(small_hole, { 10, 10, 40, 40 });
    small_hole(cv::Rect(28, 28, 2, 2)).setTo(cv::Scalar(255));
    EXPECT_EQ(trace(small_hole).polygons.size(), 1u);

    cv::Mat big_hole = page(60, 60);
    ink(big_hole, { 10, 10, 40, 40 });
    big_hole(cv::Rect(25, 25, 6, 6)).setTo(cv::Scalar(255));
    EXPECT_EQ(trace(big_hole).polygons.size(), 2u);
}

TEST(Trace, CropBoxSetsTheAreaAndShiftsTheCoordinates)
{
    cv::Mat image = page(400, 300);
    ink(image, { 110, 60, 20, 20 });
    ink(image, { 350, 250, 20, 20 }); // outside the box
    const TraceResult result = trace(image, CropBox { 100, 50, 300, 130 });
    EXPECT_EQ(result.polygons, (Polygons { { { 10, 10 }, { 30, 10 }, { 30, 30 }, { 10, 30 } } }));
    EXPECT_EQ(result.bitmap.size(), cv::Size(200, 80));
}

TEST(Trace, RefusesACropBoxOutsideTheImage)
{
    const cv::Mat image = page(40, 30);
    // In order: right edge past the width of 40, negative left edge, left equal to right and so
    // empty, bottom edge past the height of 30.
    const CropBox bad[]
        = { { 0, 0, 41, 30 }, { -1, 0, 10, 10 }, { 5, 5, 5, 10 }, { 0, 20, 10, 31 } };
    for (const auto& box : bad)
        EXPECT_THROW(trace(image, box), Error);
    // Right and bottom are exclusive, so a box that ends exactly at the image size is still
    // inside.
    EXPECT_NO_THROW(trace(image, CropBox { 0, 0, 40, 30 }));
}

// A page of noise is refused before its outlines are smoothed, in the time the trace of a photo
// takes: a small one for its shapes, larger ones for the corners of its outlines along the pixel
// edges, counted before any outline is found.
TEST(Trace, RefusesWhatNoSignatureHolds)
{
    struct Case
    {
        int side;
        const char* measure;
    };
    for (const Case c : { Case { .side = 1000, .measure = "shapes" },
             Case { .side = 4000, .measure = "corners along its pixels" } }) {
        SCOPED_TRACE(c.side);
        try {
            // A plain EXPECT_THROW would not show which measure refused the page, so the exception
            // is caught and its message searched.
            trace(plumvera::testing::tiled_noise(c.side));
            ADD_FAILURE() << "traced";
        } catch (const TooMuchInk& e) {
            EXPECT_NE(std::string(e.what()).find(c.measure), std::string::npos) << e.what();
        }
    }
}

// Pages whose outlines run for millions of pixel edges with few corners (hairlines, combs, waves,
// spirals, rings) are refused before the work their length would cost: a large page by the
// corners and length counted before any outline is found, by the trace and by the signature's box
// alike; a smaller one before any outline is smoothed (by the length of the outlines left, or their
// number), never by the corners of the smoothed outlines. The checkerboard (hairlines at 45 degrees
// one pixel apart) cleans to little and is traced.
TEST(Trace, RefusesOutlinesTooLongToSmoothBeforeSmoothingThem)
{
    const std::regex counted_before_any_outline(
        "ink has .* (corners along its pixels|pixel edges)");
    const std::regex counted_after_smoothing("would trace to [0-9]+ corners");
    for (const auto& page : plumvera::testing::long_outline_pages(3000)) {
        SCOPED_TRACE(page.name);
        try {
            trace(page.picture);
            ADD_FAILURE() << "traced";
        } catch (const TooMuchInk& e) {
            EXPECT_TRUE(std::regex_search(e.what(), counted_before_any_outline)) << e.what();
        }
        EXPECT_THROW(signature_box(page.picture), TooMuchInk);
    }
    for (const auto& page : plumvera::testing::long_outline_pages(1000)) {
        SCOPED_TRACE(page.name);
        if (page.name.starts_with("hairlines-45-gap1")) {
            EXPECT_NO_THROW(trace(page.picture));
            continue;
        }
        try {
            trace(page.picture);
            ADD_FAILURE() << "traced";
        } catch (const TooMuchInk& e) {
            EXPECT_FALSE(std::regex_search(e.what(), counted_after_smoothing)) << e.what();
        }
    }
}

// A signature's photo is far within the bounds: traced as before.
TEST(Trace, KeepsSignaturesWellWithinTheLengthBounds)
{
    const cv::Mat photo = plumvera::testing::handwriting(3, 2.5);
    cv::Mat ink;
    cv::threshold(photo, ink, 127, 255, cv::THRESH_BINARY_INV);
    const PixelEdgeCounts counts = pixel_edge_counts(ink);
    EXPECT_LT(counts.edges * 10, MOST_SMOOTHED_STEPS);
    EXPECT_FALSE(trace(photo).polygons.empty());
}

} // namespace

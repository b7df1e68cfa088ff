#include "preview/preview_geometry.h"
#include "widgets/floor_division.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

using namespace plumvera;

namespace {

// The crop box of a selection dragged between two canvas points; none when it misses the picture.
std::optional<CropBox> dragged_box(Point start, Point end, const Thumbnail& thumbnail, Size image)
{
    const CropBox box = box_between(
        picture_edge_under(start, thumbnail, image), picture_edge_under(end, thumbnail, image));
    if (box.width() <= 0 || box.height() <= 0)
        return std::nullopt;
    return box;
}

TEST(FitWithin, ScalesDownNeverUpKeepingProportions)
{
    struct Case
    {
        Size image, box, expected;
    };
    // One factor serves both sides: the smaller of the two ratios, and at most 1. For 3000 x 2000
    // in 100 x 100 that is 100 / 3000, so the height is 66.67. For 10000 x 10 in 400 x 300 it is
    // 0.04, which makes the height 0.4 and needs the floor of one pixel.
    const Case cases[] = {
        { .image = { 3000, 2000 },
            .box = { 100, 100 },
            .expected = { 100, 67 } }, // 66.67 rounds to 67
        { .image = { 2000, 3000 }, .box = { 100, 100 }, .expected = { 67, 100 } },
        { .image = { 200, 100 },
            .box = { 500, 400 },
            .expected = { 200, 100 } }, // already fits: own size
        { .image = { 10000, 10 },
            .box = { 400, 300 },
            .expected = { 400, 1 } }, // 0.4 rounds up to the 1-pixel floor
        { .image = { 800, 600 }, .box = { 400, 300 }, .expected = { 400, 300 } },
        { .image = { 50, 50 },
            .box = { -4, 10 },
            .expected = { 1, 1 } }, // a box squeezed to nothing still shows a pixel
    };
    for (const auto& c : cases)
        EXPECT_EQ(fit_within(c.image, c.box), c.expected)
            << c.image.width << "x" << c.image.height << " in " << c.box.width << "x"
            << c.box.height;
}

// The logical size times the screen's ratio gives the pixels to render, limited by what the image
// has. At a ratio of 2, 400 x 100 asks for 800 x 200, but an image of 600 x 150 has no more detail
// to give, so its own size is the answer.
TEST(DevicePixels, ScaleWithTheScreenButNeverPastTheImage)
{
    struct Case
    {
        Size logical;
        double ratio;
        Size image;
        Size expected;
    };
    const Case cases[] = {
        { .logical = { 500, 333 },
            .ratio = 1.0,
            .image = { 3000, 2000 },
            .expected = { 500, 333 } },
        { .logical = { 500, 333 },
            .ratio = 2.0,
            .image = { 3000, 2000 },
            .expected = { 1000, 666 } },
        { .logical = { 500, 333 },
            .ratio = 1.25,
            .image = { 3000, 2000 },
            .expected = { 625, 416 } }, // 416.25
        { .logical = { 500, 333 },
            .ratio = 1.5,
            .image = { 3000, 2000 },
            .expected = { 750, 500 } }, // 499.5 rounds up
        { .logical = { 300, 200 },
            .ratio = 2.0,
            .image = { 300, 200 },
            .expected = { 300, 200 } }, // shown at its own size already
        { .logical = { 400, 100 },
            .ratio = 2.0,
            .image = { 600, 150 },
            .expected = { 600, 150 } }, // the image has fewer than twice
    };
    // The image's size is left out of the message; the logical size together with the ratio is
    // enough to find the row.
    for (const auto& c : cases)
        EXPECT_EQ(device_pixels(c.logical, c.ratio, c.image), c.expected)
            << c.logical.width << " x " << c.logical.height << " at " << c.ratio;
}

// For 101 x 51 in 400 x 300 the offsets are 299 / 2 and 249 / 2, cut down to 149 and 124. For 4000
// x 100 in 416 x 300 the margins leave 400 of width, the scale is 0.1, and the picture of 400 x 10
// starts at x 8 and y (300 - 10) / 2 = 145.
TEST(LeftThumbnail, CentredInsideAnEightPixelMargin)
{
    // Smaller than the box: own size, centred with floor division.
    EXPECT_EQ(
        place_left_thumbnail({ 101, 51 }, { 400, 300 }), (Thumbnail { { 149, 124 }, { 101, 51 } }));
    // Very wide: touches the box's sides, so x is the margin, and is centred vertically.
    EXPECT_EQ(
        place_left_thumbnail({ 4000, 100 }, { 416, 300 }), (Thumbnail { { 8, 145 }, { 400, 10 } }));
}

TEST(RightPicture, FitsTheBandBelowTheTitleWithATenPixelMargin)
{
    struct Case
    {
        Size image;
        Size card;
        Size expected;
        // Rows that leave the title out get 30. It matters on short cards, where the title is
        // higher than a tenth of the card.
        int title_height = 30;
    };
    // A card 400 x 500: the band below its top tenth is 450 high; less the margins 380 x 430.
    const Case cases[] = {
        { .image = { 1500, 500 },
            .card = { 400, 500 },
            .expected = { 380, 127 } }, // wide: the width limits
        { .image = { 400, 1400 },
            .card = { 400, 500 },
            .expected = { 123, 430 } }, // tall: the band limits, not the card
        { .image = { 100, 50 },
            .card = { 400, 500 },
            .expected = { 100, 50 } }, // small: never enlarged
        { .image = { 800, 800 },
            .card = { 20, 20 },
            .expected = { 1, 1 } }, // a card too small for its margins
        // A short card (a small screen at 200 %): the 30-pixel title is more than its tenth, so
        // the band starts below the title: 150 - 30 less the margins.
        { .image = { 400, 1400 }, .card = { 400, 150 }, .expected = { 29, 100 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.image.width) + " x " + std::to_string(c.image.height) + " on "
            + std::to_string(c.card.width) + " x " + std::to_string(c.card.height));
        EXPECT_EQ(fit_right_picture(c.image, c.card, c.title_height), c.expected);
    }
    // The band above the picture is the larger of a tenth of the card and the title's height: 50
    // against 30 on a card of 500, and 15 against 30 on a card of 150.
    EXPECT_EQ(right_title_band(500, 30), 50);
    EXPECT_EQ(right_title_band(150, 30), 30);
}

TEST(DraggedBox, MapsTrimsAndRejects)
{
    const Thumbnail thumbnail { { 10, 20 }, { 300, 200 } }; // 3000 x 2000 image at one tenth
    const Size image { 3000, 2000 };
    struct Case
    {
        const char* what;
        Point start, end;
        std::optional<CropBox> expected;
    };
    const Case cases[] = {
        { .what = "inside",
            .start = { 20, 30 },
            .end = { 110, 80 },
            .expected = CropBox { 100, 100, 1000, 600 } },
        { .what = "dragged up and left",
            .start = { 110, 80 },
            .end = { 20, 30 },
            .expected = CropBox { 100, 100, 1000, 600 } },
        { .what = "past the right and bottom edges: trimmed",
            .start = { 200, 100 },
            .end = { 400, 300 },
            .expected = CropBox { 1900, 800, 3000, 2000 } },
        { .what = "past the left and top edges: trimmed",
            .start = { 0, 0 },
            .end = { 50, 40 },
            .expected = CropBox { 0, 0, 400, 200 } },
        { .what = "wholly right of the picture",
            .start = { 320, 30 },
            .end = { 390, 80 },
            .expected = std::nullopt },
        { .what = "wholly above the picture",
            .start = { 20, 0 },
            .end = { 110, 15 },
            .expected = std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(dragged_box(c.start, c.end, thumbnail, image), c.expected) << c.what;
}

TEST(DraggedBox, EdgesOnACanvasPixelAreExactAtAnyScale)
{
    // 1000 pixels over 300: canvas pixel 3 falls exactly on image pixel edge 10, which the
    // product 3 * (1000 / 300.0) misses by a hair; 4 falls between edges 13 and 14.
    const Thumbnail thumbnail { { 0, 0 }, { 300, 210 } };
    const Size image { 1000, 700 };
    EXPECT_EQ(picture_edge_under({ 3, 3 }, thumbnail, image), (Point { 10, 10 }));
    EXPECT_EQ(picture_edge_under({ 4, 6 }, thumbnail, image), (Point { 13, 20 }));
    EXPECT_EQ(picture_edge_under({ -1, 211 }, thumbnail, image), (Point { 0, 700 }));
    EXPECT_EQ(dragged_box({ 3, 6 }, { 30, 21 }, thumbnail, image), (CropBox { 10, 20, 100, 70 }));
}

// The outline of a dragged box is where the pointer went, held to the picture: for pictures
// shown smaller than they are, at their own size, and with odd scales, on and off the picture.
TEST(ImageToCanvas, OutlinesADraggedBoxWhereItWasDragged)
{
    const Size images[]
        = { { 3000, 2000 }, { 4000, 3000 }, { 300, 1000 }, { 401, 399 }, { 1000, 700 }, { 7, 5 } };
    const Size canvases[] = { { 400, 300 }, { 520, 340 }, { 1111, 777 } };
    for (const Size image : images)
        for (const Size canvas : canvases) {
            const Thumbnail thumbnail = place_left_thumbnail(image, canvas);
            SCOPED_TRACE(std::to_string(image.width) + " x " + std::to_string(image.height) + " on "
                + std::to_string(canvas.width) + " x " + std::to_string(canvas.height));
            for (int x = -3; x < canvas.width + 3; ++x) {
                const Point start { x, x * canvas.height / canvas.width };
                const Point end { canvas.width - 1 - x, canvas.height / 2 };
                const CropBox box = box_between(picture_edge_under(start, thumbnail, image),
                    picture_edge_under(end, thumbnail, image));
                const auto [corner, opposite] = image_box_to_canvas(box, thumbnail, image);
                const auto held = [&](Point p) {
                    return Point { std::clamp(p.x, thumbnail.offset.x,
                                       thumbnail.offset.x + thumbnail.size.width),
                        std::clamp(
                            p.y, thumbnail.offset.y, thumbnail.offset.y + thumbnail.size.height) };
                };
                const CropBox drawn = box_between(held(start), held(end));
                ASSERT_EQ(corner, (Point { drawn.x0, drawn.y0 })) << "x " << x;
                ASSERT_EQ(opposite, (Point { drawn.x1, drawn.y1 })) << "x " << x;
            }
        }
}

TEST(ImageToCanvas, ABoxFollowsThePictureToItsNewPlace)
{
    const Size image { 400, 200 };
    const CropBox box { 40, 20, 200, 100 };
    // Half size, then full size and moved.
    EXPECT_EQ(image_box_to_canvas(box, { { 10, 20 }, { 200, 100 } }, image),
        (std::pair<Point, Point> { { 30, 30 }, { 110, 70 } }));
    EXPECT_EQ(image_box_to_canvas(box, { { 50, 0 }, { 400, 200 } }, image),
        (std::pair<Point, Point> { { 90, 20 }, { 250, 100 } }));
    // An edge between canvas pixels is outlined on the next one.
    EXPECT_EQ(image_box_to_canvas({ 1, 1, 399, 199 }, { { 0, 0 }, { 200, 100 } }, image),
        (std::pair<Point, Point> { { 1, 1 }, { 200, 100 } }));
}

TEST(KeptSelection, IsAtLeastFivePixelsEachWay)
{
    const std::pair<Point, bool> ends[] = {
        { { 10, 10 }, false }, // a click without movement
        { { 14, 30 }, false }, { { 30, 14 }, false }, { { 15, 15 }, true }, { { 5, 5 }, true },
        { { 6, 30 }, false }, // 4 pixels to the left
    };
    for (const auto& [end, kept] : ends)
        EXPECT_EQ(is_kept_selection({ 10, 10 }, end), kept) << end.x << ", " << end.y;
}

TEST(FloorDivision, RoundsTowardMinusInfinity)
{
    // The built-in division cuts toward zero and would give 0 here. Rounding down gives -1, so an
    // offset keeps moving the same way when the space left over turns negative. For 7 and 0 the
    // two agree.
    EXPECT_EQ(floor_div(-1, 2), -1);
    EXPECT_EQ(floor_div(-4, 2), -2);
    EXPECT_EQ(floor_div(7, 2), 3);
    EXPECT_EQ(floor_div(0, 2), 0);
}

} // namespace

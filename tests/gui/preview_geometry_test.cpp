#include "preview/preview_geometry.h"
#include "widgets/floor_division.h"

#include <gtest/gtest.h>

#include <string>

using namespace plumvera;

namespace {

TEST(FitWithin, ScalesDownNeverUpKeepingProportions)
{
    struct Case
    {
        Size image, box, expected;
    };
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
    for (const auto& c : cases)
        EXPECT_EQ(device_pixels(c.logical, c.ratio, c.image), c.expected)
            << c.logical.width << " x " << c.logical.height << " at " << c.ratio;
}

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
    EXPECT_EQ(right_title_band(500, 30), 50);
    EXPECT_EQ(right_title_band(150, 30), 30);
}

TEST(HeldToThumbnail, PointsOffThePictureComeToItsEdge)
{
    const Thumbnail thumbnail { { 20, 30 }, { 100, 50 } };
    struct Case
    {
        CanvasPoint point;
        CanvasPoint expected;
    };
    const Case cases[] = {
        { .point = { 50.5, 40 }, .expected = { 50.5, 40 } }, // on the picture: unchanged
        { .point = { 2, 40 }, .expected = { 20, 40 } }, // left of it
        { .point = { 500, 500 }, .expected = { 120, 80 } }, // past its bottom right corner
        { .point = { 60, -7 }, .expected = { 60, 30 } }, // above it
    };
    for (const Case& c : cases)
        EXPECT_EQ(held_to_thumbnail(c.point, thumbnail), c.expected);
}

TEST(CanvasToImage, MapsTrimsAndRejects)
{
    const Thumbnail thumbnail { { 10, 20 }, { 300, 200 } }; // 3000 x 2000 image at one tenth
    const Size image { 3000, 2000 };
    struct Case
    {
        const char* what;
        CanvasPoint start, end;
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
        { .what = "real corners truncate",
            .start = { 20.09, 30.05 },
            .end = { 110.99, 80.5 },
            .expected = CropBox { 100, 100, 1009, 605 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(canvas_to_image_box(c.start, c.end, thumbnail, image), c.expected) << c.what;
}

TEST(CanvasToImage, BoxSurvivesAnyNumberOfResizes)
{
    // Each resize maps the box to the new picture's corners as real numbers and back again.
    const Size image { 4000, 3000 };
    const CropBox drawn { 1234, 567, 2345, 1789 };
    CropBox box = drawn;
    for (int step = 0; step < 200; ++step) {
        const int canvas_width = 300 + (step * 37) % 700;
        const int canvas_height = 200 + (step * 53) % 500;
        const Thumbnail thumbnail = place_left_thumbnail(image, { canvas_width, canvas_height });
        const auto [start, end] = image_box_to_canvas(box, thumbnail, image);
        const auto mapped = canvas_to_image_box(start, end, thumbnail, image);
        ASSERT_TRUE(mapped.has_value());
        box = *mapped;
        ASSERT_EQ(box, drawn) << "after resize " << step << " to " << canvas_width << " x "
                              << canvas_height;
    }
}

TEST(KeptSelection, IsAtLeastFivePixelsEachWay)
{
    const std::pair<CanvasPoint, bool> ends[] = {
        { { 10, 10 }, false }, // a click without movement
        { { 14, 30 }, false }, { { 30, 14 }, false }, { { 15, 15 }, true }, { { 5, 5 }, true },
        { { 6, 30 }, false }, // 4 pixels to the left
    };
    for (const auto& [end, kept] : ends)
        EXPECT_EQ(is_kept_selection({ 10, 10 }, end), kept) << end.x << ", " << end.y;
}

TEST(RemapSelection, FollowsThePictureTrimmedAndSnappedOrStaysWhereItWasDrawn)
{
    const Size image { 400, 200 };
    const Thumbnail before { { 10, 20 }, { 200, 100 } }; // half size
    const Thumbnail after { { 50, 0 }, { 400, 200 } }; // full size, moved
    struct Case
    {
        const char* what;
        CanvasPoint start, end;
        Selection expected;
    };
    const Case cases[] = {
        { .what = "inside: scaled and moved",
            .start = { 20, 30 },
            .end = { 60, 70 },
            .expected = { { 70, 20 }, { 150, 100 } } },
        { .what = "drawn backwards: the corners come out ordered",
            .start = { 60, 70 },
            .end = { 20, 30 },
            .expected = { { 70, 20 }, { 150, 100 } } },
        { .what = "past the picture's edges: trimmed to it",
            .start = { 0, 0 },
            .end = { 500, 500 },
            .expected = { { 50, 0 }, { 450, 200 } } },
        { .what = "between image pixels: snapped to whole pixels",
            .start = { 20.7, 30.3 },
            .end = { 60.2, 70.9 },
            .expected = { { 71, 20 }, { 150, 101 } } },
        { .what = "wholly left of the picture: stays",
            .start = { 1, 1 },
            .end = { 8, 90 },
            .expected = { { 1, 1 }, { 8, 90 } } },
        { .what = "wholly below the picture: stays",
            .start = { 30, 130 },
            .end = { 90, 170 },
            .expected = { { 30, 130 }, { 90, 170 } } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(remap_selection(c.start, c.end, before, after, image), c.expected) << c.what;
}

TEST(FloorDivision, RoundsTowardMinusInfinity)
{
    EXPECT_EQ(floor_div(-1, 2), -1);
    EXPECT_EQ(floor_div(-4, 2), -2);
    EXPECT_EQ(floor_div(7, 2), 3);
    EXPECT_EQ(floor_div(0, 2), 0);
}

} // namespace

#include "processing/preview_geometry.h"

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
        { { 3000, 2000 }, { 100, 100 }, { 100, 67 } }, // 66.67 rounds to 67
        { { 2000, 3000 }, { 100, 100 }, { 67, 100 } },
        { { 200, 100 }, { 500, 400 }, { 200, 100 } }, // already fits: own size
        { { 10000, 10 }, { 400, 300 }, { 400, 1 } }, // 0.4 rounds up to the 1-pixel floor
        { { 800, 600 }, { 400, 300 }, { 400, 300 } },
        { { 50, 50 }, { -4, 10 }, { 1, 1 } }, // a box squeezed to nothing still shows a pixel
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
        { { 500, 333 }, 1.0, { 3000, 2000 }, { 500, 333 } },
        { { 500, 333 }, 2.0, { 3000, 2000 }, { 1000, 666 } },
        { { 500, 333 }, 1.25, { 3000, 2000 }, { 625, 416 } }, // 416.25
        { { 500, 333 }, 1.5, { 3000, 2000 }, { 750, 500 } }, // 499.5 rounds up
        { { 300, 200 }, 2.0, { 300, 200 }, { 300, 200 } }, // shown at its own size already
        { { 400, 100 }, 2.0, { 600, 150 }, { 600, 150 } }, // the image has fewer than twice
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
    };
    // A card 400 x 500: the band below its top tenth is 450 high; less the margins 380 x 430.
    const Case cases[] = {
        { { 1500, 500 }, { 400, 500 }, { 380, 127 } }, // wide: the width limits
        { { 400, 1400 }, { 400, 500 }, { 123, 430 } }, // tall: the band limits, not the card
        { { 100, 50 }, { 400, 500 }, { 100, 50 } }, // small: never enlarged
        { { 800, 800 }, { 20, 20 }, { 1, 1 } }, // a card too small for its margins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.image.width) + " x " + std::to_string(c.image.height));
        EXPECT_EQ(fit_right_picture(c.image, c.card), c.expected);
    }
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
        { { 50.5, 40 }, { 50.5, 40 } }, // on the picture: unchanged
        { { 2, 40 }, { 20, 40 } }, // left of it
        { { 500, 500 }, { 120, 80 } }, // past its bottom right corner
        { { 60, -7 }, { 60, 30 } }, // above it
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
        { "inside", { 20, 30 }, { 110, 80 }, CropBox { 100, 100, 1000, 600 } },
        { "dragged up and left", { 110, 80 }, { 20, 30 }, CropBox { 100, 100, 1000, 600 } },
        { "past the right and bottom edges: trimmed", { 200, 100 }, { 400, 300 },
            CropBox { 1900, 800, 3000, 2000 } },
        { "past the left and top edges: trimmed", { 0, 0 }, { 50, 40 },
            CropBox { 0, 0, 400, 200 } },
        { "wholly right of the picture", { 320, 30 }, { 390, 80 }, std::nullopt },
        { "wholly above the picture", { 20, 0 }, { 110, 15 }, std::nullopt },
        { "real corners truncate", { 20.09, 30.05 }, { 110.99, 80.5 },
            CropBox { 100, 100, 1009, 605 } },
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
        { "inside: scaled and moved", { 20, 30 }, { 60, 70 }, { { 70, 20 }, { 150, 100 } } },
        { "drawn backwards: the corners come out ordered", { 60, 70 }, { 20, 30 },
            { { 70, 20 }, { 150, 100 } } },
        { "past the picture's edges: trimmed to it", { 0, 0 }, { 500, 500 },
            { { 50, 0 }, { 450, 200 } } },
        { "between image pixels: snapped to whole pixels", { 20.7, 30.3 }, { 60.2, 70.9 },
            { { 71, 20 }, { 150, 101 } } },
        { "wholly left of the picture: stays", { 1, 1 }, { 8, 90 }, { { 1, 1 }, { 8, 90 } } },
        { "wholly below the picture: stays", { 30, 130 }, { 90, 170 },
            { { 30, 130 }, { 90, 170 } } },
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

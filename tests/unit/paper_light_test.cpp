// Photos under uneven or dim light have their paper flattened before they are traced; evenly lit
// ones are traced exactly as before.
#include "files/image_file.h"
#include "tone/gray_levels.h"
#include "tone/paper_light.h"
#include "tone/tone_map.h"
#include "tone/tone_proposal.h"
#include "tone/working_image.h"
#include "trace/trace.h"

#include "gray_of_rgb.h"
#include "handwriting.h"
#include "lit_photos.h"
#include "path_raster.h"
#include "rgb_road.h"
#include "synthetic_images.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace plumvera;
using plumvera::testing::LitPhoto;
using plumvera::testing::to_gray;

namespace {

// What a photo traces to at the proposed offsets, as the window and plumvera-trace trace it.
struct Traced
{
    bool flattened = false;
    bool sheet_found = false;
    ToneOffsets offsets;
    std::vector<std::vector<cv::Point>> polygons;
    double overlap = 0; // of the rendered path with the true ink, intersection over union
    std::size_t corners() const
    {
        std::size_t corners = 0;
        for (const auto& polygon : polygons)
            corners += polygon.size();
        return corners;
    }
};

Traced trace_at_defaults(const LitPhoto& photo, Flattening flattening)
{
    const ToneSource source = make_tone_source(photo.rgb, flattening);
    Traced traced { source.flattened, !source.sheet.is_whole_picture(), propose_offsets(source) };
    traced.polygons
        = trace(working_image(source, traced.offsets.brightness, traced.offsets.contrast)).polygons;
    const cv::Mat rendered
        = plumvera::testing::rasterize_even_odd(traced.polygons, photo.ink.size());
    traced.overlap = cv::countNonZero(rendered & photo.ink)
        / static_cast<double>(cv::countNonZero(rendered | photo.ink));
    return traced;
}

// Flattened photos must hold their ink at least this well; the same photos traced unflattened
// hold 0.18 to 0.31 of it, and evenly lit ones 0.90 to 0.99.
constexpr double LEAST_FLATTENED_OVERLAP = 0.85;

TEST(Flattening, UnevenlyLitPhotosTraceTheirInk)
{
    for (const LitPhoto& photo : plumvera::testing::unevenly_lit_photos()) {
        SCOPED_TRACE(photo.name);
        const Traced before = trace_at_defaults(photo, Flattening::never);
        const Traced after = trace_at_defaults(photo, Flattening::automatic);
        EXPECT_GE(after.overlap, LEAST_FLATTENED_OVERLAP);
        if (after.sheet_found) {
            // The page on a desk: the desk's darkness no longer asks for flattening.
            EXPECT_GE(after.overlap, before.overlap);
        } else {
            EXPECT_TRUE(after.flattened);
            EXPECT_GT(after.overlap, before.overlap);
        }
        RecordProperty(photo.name,
            std::to_string(before.overlap) + " -> " + std::to_string(after.overlap) + ", "
                + std::to_string(before.corners()) + " -> " + std::to_string(after.corners())
                + " corners");
    }
}

TEST(Flattening, EvenlyLitPhotosTraceExactlyAsBefore)
{
    for (const LitPhoto& photo : plumvera::testing::evenly_lit_photos()) {
        SCOPED_TRACE(photo.name);
        const Traced before = trace_at_defaults(photo, Flattening::never);
        const Traced after = trace_at_defaults(photo, Flattening::automatic);
        EXPECT_FALSE(after.flattened);
        EXPECT_EQ(after.polygons, before.polygons);
        EXPECT_EQ(after.offsets, before.offsets);
        RecordProperty(photo.name, std::to_string(after.overlap));
    }
}

// The histogram a flattened source carries is counted while the levels are written: it must be
// that of the levels it holds, whether they were flattened in their own buffer or, held
// elsewhere too, in a copy that leaves the holder's picture as it was.
TEST(Flattening, AFlattenedSourceCountsTheLevelsItHolds)
{
    for (const LitPhoto& photo : plumvera::testing::unevenly_lit_photos()) {
        SCOPED_TRACE(photo.name);
        const cv::Mat held = to_gray(photo.rgb);
        const cv::Mat original = held.clone();
        const ToneSource copied = tone_source_of_gray(held, Flattening::always);
        const ToneSource own = tone_source_of_gray(to_gray(photo.rgb), Flattening::always);
        EXPECT_EQ(cv::norm(held, original, cv::NORM_INF), 0);
        EXPECT_EQ(cv::norm(copied.gray, own.gray, cv::NORM_INF), 0);
        EXPECT_GT(cv::norm(own.gray, original, cv::NORM_INF), 0);
        for (const ToneSource* source : { &copied, &own })
            EXPECT_EQ(source->histogram, histogram_on_sheet(source->gray, source->sheet));
    }
}

// Under paper of one level everywhere, every level is multiplied by 245 over that paper and
// rounded to the nearest level, at most 255: checked for every level under every paper level
// from the darkest estimate kept (16) up, wide enough for the vectorised route.
TEST(Flattening, EachLevelIsScaledTo245OverItsPaperAndRounded)
{
    constexpr int WIDTH = 256 + 37;
    cv::Mat levels(1, WIDTH, CV_8UC1);
    for (int x = 0; x < WIDTH; ++x)
        levels.at<std::uint8_t>(0, x) = static_cast<std::uint8_t>(x % 256);
    for (int paper = 16; paper < 256; ++paper) {
        PaperLight light;
        light.estimate = cv::Mat(1, 1, CV_8UC1, cv::Scalar(paper));
        light.factor = 512;
        cv::Mat flattened = levels.clone();
        flatten_paper_in_place(flattened, light);
        const long long gain = (245LL * 65536 + paper / 2) / paper;
        for (int x = 0; x < WIDTH; ++x) {
            const long long level = levels.at<std::uint8_t>(0, x);
            const long long expected = std::min(255LL, (level * gain + 32768) >> 16);
            ASSERT_EQ(flattened.at<std::uint8_t>(0, x), expected)
                << "level " << level << " under paper " << paper;
        }
    }
}

// The decision on every picture the tests use, signatures or not.
TEST(Flattening, DecidesByTheLightOfThePaper)
{
    cv::Mat text(900, 1200, CV_8UC3, cv::Scalar(245, 245, 240));
    for (int line = 0; line < 20; ++line)
        cv::putText(text, "Signat per la persona interessada, a Barcelona", { 40, 60 + 40 * line },
            cv::FONT_HERSHEY_SIMPLEX, 1.0, cv::Scalar(20, 20, 20), 2);
    cv::Mat drawing(800, 800, CV_8UC3, cv::Scalar(255, 255, 255));
    cv::rectangle(drawing, { 100, 100 }, { 450, 380 }, cv::Scalar(0, 0, 0), cv::FILLED);
    cv::circle(drawing, { 560, 560 }, 170, cv::Scalar(30, 30, 30), cv::FILLED);
    cv::Mat half_lit(600, 900, CV_8UC3, cv::Scalar(240, 240, 240));
    half_lit(cv::Rect(450, 0, 450, 600)).setTo(cv::Scalar(100, 100, 100));
    struct Case
    {
        std::string name;
        cv::Mat rgb;
        bool flattened;
    };
    std::vector<Case> cases = {
        { "a page of printed text", text, false },
        { "a drawing with large filled shapes", drawing, false },
        { "a blank white page", cv::Mat(600, 900, CV_8UC3, cv::Scalar(250, 250, 250)), false },
        { "a blank page in dim light", cv::Mat(600, 900, CV_8UC3, cv::Scalar(90, 90, 90)), true },
        { "a blank page, half of it in shadow", half_lit, true },
        { "handwriting, black on white", cv::Mat(), false },
        // Lit from one corner, a seventh darker there: uneven enough to be worth flattening.
        { "the synthetic signature photo", plumvera::testing::signature_photo(1200, 800, 3), true },
        { "a phone photo with the desk around the page",
            plumvera::testing::phone_photo(1200, 900, 4), true },
        { "the sample photo", read_rgb_image(PLUMVERA_SAMPLES "/signatura.jpg"), true },
    };
    cv::cvtColor(plumvera::testing::handwriting(6, 1.5), cases[5].rgb, cv::COLOR_GRAY2RGB);
    // The reader's fixtures: pictures of a few pixels, too small to tell paper from ink.
    for (const auto& entry : std::filesystem::directory_iterator(PLUMVERA_FIXTURES))
        if (entry.path().extension() != ".sh")
            cases.push_back(
                { entry.path().filename().string(), read_rgb_image(entry.path()), false });
    for (const LitPhoto& photo : plumvera::testing::unevenly_lit_photos())
        cases.push_back({ photo.name, photo.rgb, true });
    for (const LitPhoto& photo : plumvera::testing::evenly_lit_photos())
        cases.push_back({ photo.name, photo.rgb, false });

    for (const Case& c : cases) {
        const PaperLight light = estimate_paper_light(to_gray(c.rgb));
        EXPECT_EQ(is_unevenly_lit(light), c.flattened)
            << c.name << ": unevenness " << light.unevenness << ", paper level " << light.level;
    }
}

// A hard-edged shadow over blank paper: the flattened page is evenly light on both sides and
// along the edge, which leaves no line of false ink behind.
// The paper's light is told from a square wider than strokes; a picture thinner than that square
// (a line of pixels, a strip twenty times as long as it is high) is never flattened, and costs
// nothing for trying.
TEST(Flattening, OnlyPicturesThatHoldTheClosingSquare)
{
    const std::pair<cv::Size, bool> cases[] = {
        { { 4000, 3000 }, true }, // a phone photo
        { { 3000, 4000 }, true },
        { { 600, 200 }, true }, // a small signature picture
        { { 2000, 100 }, false },
        { { 100000, 1 }, false },
        { { 1, 10000 }, false },
    };
    for (const auto& [size, flattened] : cases)
        EXPECT_EQ(can_be_flattened(size), flattened) << size;
    // Asked to flatten always, the line is traced as it stands.
    cv::Mat line(1, 100000, CV_8UC1, cv::Scalar(240));
    line.colRange(40000, 40100).setTo(20);
    const ToneSource source = tone_source_of_gray(line.clone(), Flattening::always);
    EXPECT_FALSE(source.flattened);
    EXPECT_EQ(cv::norm(source.gray, line, cv::NORM_INF), 0);
}

TEST(Flattening, AShadowsEdgeLeavesNoInkBehind)
{
    for (const double slant : { 0.0, 0.3, 1.0 }) {
        SCOPED_TRACE("slant " + std::to_string(slant));
        cv::Mat rgb(600, 1800, CV_8UC3, cv::Scalar(240, 238, 235));
        std::vector<cv::Point> shadow { { 900, 0 }, { 1800, 0 }, { 1800, 600 },
            { 900 + static_cast<int>(600 * slant), 600 } };
        cv::fillConvexPoly(rgb, shadow, cv::Scalar(96, 95, 94), cv::LINE_AA);
        cv::GaussianBlur(rgb, rgb, cv::Size(0, 0), 1.5);
        cv::line(rgb, { 200, 300 }, { 1600, 320 }, cv::Scalar(20, 20, 25), 6, cv::LINE_AA);
        const ToneSource source = make_tone_source(rgb);
        ASSERT_TRUE(source.flattened);
        cv::Mat paper = source.gray.clone();
        cv::rectangle(paper, { 190, 280 }, { 1610, 340 }, cv::Scalar(245), cv::FILLED);
        double darkest = 0;
        cv::minMaxLoc(paper, &darkest);
        EXPECT_GE(darkest, 200); // no false ink anywhere, the shadow's edge included
        // The ink keeps its contrast on both sides of the edge.
        EXPECT_LT(source.gray.at<std::uint8_t>(302, 400), 80);
        EXPECT_LT(source.gray.at<std::uint8_t>(318, 1500), 80);
        const ToneOffsets offsets = propose_offsets(source);
        EXPECT_EQ(
            trace(working_image(source, offsets.brightness, offsets.contrast)).polygons.size(), 1u);
    }
}

// A pencil signature on grainy paper proposes -47 and +43, which turns a third of the paper's grain
// into speckle (the trace then holds a quarter of the ink); the proposal falls back to 0 and 0,
// which holds 0.94 of it.
TEST(ProposedOffsets, DoNotMakeSpeckleOfThePapersGrain)
{
    for (const LitPhoto& photo : plumvera::testing::evenly_lit_photos()) {
        SCOPED_TRACE(photo.name);
        const Traced proposed = trace_at_defaults(photo, Flattening::automatic);
        const ToneSource source = make_tone_source(photo.rgb);
        const LevelMap map
            = tone_map(source.histogram, proposed.offsets.brightness, proposed.offsets.contrast);
        // The paper: the levels a hair below the paper's own 5th percentile and above.
        cv::Mat paper_pixels = photo.ink == 0;
        cv::erode(paper_pixels, paper_pixels, cv::Mat::ones(9, 9, CV_8UC1));
        std::uint64_t paper = 0;
        std::uint64_t speckle = 0;
        for (int y = 0; y < source.gray.rows; ++y)
            for (int x = 0; x < source.gray.cols; ++x)
                if (paper_pixels.at<std::uint8_t>(y, x)) {
                    ++paper;
                    speckle += map[source.gray.at<std::uint8_t>(y, x)] < 128;
                }
        EXPECT_LT(static_cast<double>(speckle) / static_cast<double>(paper), 0.01);
    }
}

// Traced unflattened, as --flatten off asks, a dim page keeps the offsets that lift its paper
// above the threshold: at 0 and 0 all of it would be ink.
TEST(ProposedOffsets, ADimPageTracedUnflattenedKeepsItsPaperLight)
{
    const auto photos = plumvera::testing::unevenly_lit_photos();
    const auto dim = std::find_if(photos.begin(), photos.end(),
        [](const LitPhoto& photo) { return photo.name == "underexposed, even"; });
    ASSERT_NE(dim, photos.end());
    EXPECT_GE(trace_at_defaults(*dim, Flattening::never).overlap, LEAST_FLATTENED_OVERLAP);
}

} // namespace

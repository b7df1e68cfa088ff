// The proposed offsets trace the ink of every pen as well as the sliders' best setting does, and
// leave the offsets of the pictures the percentiles already serve as they were.
#include "tone/tone_proposal.h"

#include "files/image_file.h"

#include "gray_of_rgb.h"
#include "lit_photos.h"
#include "synthetic_images.h"
#include "trace_measures.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace plumvera;
using namespace plumvera::testing;

namespace {

// Levels below this are ink in the working image.
constexpr int INK_LEVELS_BELOW = 128;

// The best overlap with the true ink that the sliders' grid (brightness -100..100 by 10,
// contrast 0..100 by 25) reaches on each pen's picture, as measured by
//   build/bench/plumvera_measure_traces --grid ", "
const std::map<std::string, double> BEST_ON_THE_SLIDERS = {
    { "blue ballpoint, phone photo", 0.957 },
    { "blue ballpoint, scan", 0.940 },
    { "light-blue gel pen, phone photo", 0.959 },
    { "light-blue gel pen, scan", 0.950 },
    { "faded ink, phone photo", 0.959 },
    { "faded ink, scan", 0.936 },
    { "pencil, phone photo", 0.942 },
    { "pencil, scan", 0.942 },
};
// How far below the best a user who never touches the sliders may be left.
constexpr double MOST_BELOW_THE_BEST = 0.02;

TEST(PenProposal, EveryPenTracesAsWellAsTheBestSliderSetting)
{
    for (const LitPhoto& photo : pen_photos()) {
        SCOPED_TRACE(photo.name);
        const ToneSource source = tone_source_of(photo);
        const TracedPhoto traced = traced_photo(photo, source, propose_offsets(source), false);
        ASSERT_EQ(BEST_ON_THE_SLIDERS.count(photo.name), 1u);
        EXPECT_GE(traced.overlap, BEST_ON_THE_SLIDERS.at(photo.name) - MOST_BELOW_THE_BEST)
            << "proposed " << traced.offsets.brightness << ", " << traced.offsets.contrast;
    }
}

// The best overlap with the true ink that the sliders' grid reaches, as measured by
//   build/bench/plumvera_measure_traces --grid
// and how far from the true ink's area the traced ink may be: 2 % on clean, textured and coloured
// pages, 4 % on the rest.
struct InkWidthCase
{
    const char* name;
    double best_on_the_sliders;
    double area_tolerance;
};
constexpr InkWidthCase INK_WIDTH_CASES[] = {
    { "clean scan", 0.990, 0.02 },
    { "faded ink", 0.990, 0.04 },
    { "ruled paper", 0.989, 0.02 },
    { "grainy paper", 0.991, 0.02 },
    { "pencil on grainy paper", 0.989, 0.02 },
    { "blue ink", 0.990, 0.04 },
    { "coloured paper", 0.991, 0.02 },
    { "broad pen, cropped tight", 0.996, 0.02 },
    { "underexposed, vignette", 0.989, 0.04 },
    { "underexposed, even", 0.990, 0.04 },
    { "light falling across the page", 0.991, 0.04 },
    { "the phone's shadow across the signature", 0.989, 0.04 },
    { "a page on a dark desk", 0.972, 0.04 },
    { "fine pen 2 px, small PNG", 0.985, 0.02 },
    { "fine pen 3 px, small PNG", 0.973, 0.02 },
    { "ruled paper, rules lighter than the ink", 0.988, 0.02 },
    { "defocused page", 0.984, 0.04 },
    { "faded ink, fine pen 3 px", 0.959, 0.04 },
    { "signature pad PNG", 0.992, 0.02 },
};
// How far below the grid's best the proposal may trace on these pictures.
constexpr double MOST_BELOW_THE_BEST_AT_HALF = 0.01;

// The proposal cuts where the ink covers half a pixel: the traced ink keeps the pen's width (its
// area that of the true ink) and overlaps the true ink as well as the best slider setting does,
// on pages of every kind, fine pens, defocused pages and ruled paper whose rules are lighter than
// the ink (no rule is traced: nothing lies more than two pixels from the ink).
TEST(PenProposal, InkKeepsItsWidthAndNoLighterRuleIsTraced)
{
    std::vector<LitPhoto> photos = evenly_lit_photos();
    for (auto kind : { unevenly_lit_photos, fine_pen_pictures, hard_condition_photos })
        for (LitPhoto& photo : kind())
            photos.push_back(std::move(photo));
    for (const InkWidthCase& expected : INK_WIDTH_CASES) {
        SCOPED_TRACE(expected.name);
        const auto photo = std::find_if(photos.begin(), photos.end(),
            [&](const LitPhoto& p) { return p.name == expected.name; });
        ASSERT_NE(photo, photos.end());
        const ToneSource source = tone_source_of(*photo);
        const TracedPhoto traced = traced_photo(*photo, source, propose_offsets(source), false);
        EXPECT_GE(traced.overlap, expected.best_on_the_sliders - MOST_BELOW_THE_BEST_AT_HALF)
            << "proposed " << traced.offsets.brightness << ", " << traced.offsets.contrast;
        EXPECT_NEAR(traced.area_ratio, 1.0, expected.area_tolerance);
        EXPECT_EQ(traced.stray_pixels, 0);
    }
}

// A drawing in black on white already cuts at its half level at 0 and 0, and keeps its levels:
// no tone step rounds away the gray its edges are read from.
TEST(PenProposal, PicturesCutAtTheirHalfLevelKeepTheirOffsets)
{
    std::vector<std::pair<std::string, ToneSource>> sources;
    for (const LitPhoto& photo : drawn_signatures())
        if (photo.name.find("pen 12 px, scale 2.5") == std::string::npos)
            sources.emplace_back(photo.name, tone_source_of(photo));
    for (const auto& [name, source] : sources) {
        SCOPED_TRACE(name);
        EXPECT_EQ(propose_offsets(source), percentile_offsets(source.histogram));
    }
}

// Photos with no known ink: the cut at the half level thickens the strokes a little and turns no
// paper into ink (the ink at the proposal at most a tenth more than at the percentile offsets).
TEST(PenProposal, HalfLevelCutAddsNoPaperToTheInk)
{
    std::vector<std::pair<std::string, ToneSource>> sources;
    sources.emplace_back("phone photo", tone_source_of_gray(to_gray(phone_photo(1600, 1200, 7))));
    sources.emplace_back(
        "smooth signature photo", tone_source_of_gray(to_gray(signature_photo(1600, 1000, 1))));
    sources.emplace_back(
        "a sheet on a desk", tone_source_of_gray(to_gray(desk_photo(2000, 1500, 1))));
    sources.emplace_back("the sample photo",
        tone_source_of_gray(
            read_gray_image(std::filesystem::path(PLUMVERA_SAMPLES) / "signatura.jpg")));
    const auto ink_pixels = [](const ToneSource& source, ToneOffsets offsets) {
        return cv::countNonZero(
            working_image(source, offsets.brightness, offsets.contrast) < INK_LEVELS_BELOW);
    };
    for (const auto& [name, source] : sources) {
        SCOPED_TRACE(name);
        const int at_percentiles = ink_pixels(source, percentile_offsets(source.histogram));
        const int proposed = ink_pixels(source, propose_offsets(source));
        EXPECT_GE(proposed, at_percentiles);
        EXPECT_LE(proposed, at_percentiles * 1.1);
    }
}

} // namespace

// The proposed offsets trace the ink of every pen as well as the sliders' best setting does, and
// leave the offsets of the pictures the percentiles already serve as they were.
#include "processing/tone_proposal.h"

#include "files/image_file.h"

#include "lit_photos.h"
#include "synthetic_images.h"
#include "trace_measures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace plumvera;
using namespace plumvera::testing;

namespace {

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

// Where the percentiles serve (their trace within about 0.01 of the best), the proposal is
// theirs, byte for byte: clean, faded, ruled, grainy, coloured and blue-inked pages, dark,
// shadowed and unevenly lit photos, a sheet on a desk, the sample photo, fine pens on small
// pictures.
TEST(PenProposal, PicturesThePercentilesServeKeepTheirOffsets)
{
    std::vector<LitPhoto> served = evenly_lit_photos();
    for (auto kind : { unevenly_lit_photos, fine_pen_pictures })
        for (LitPhoto& photo : kind())
            served.push_back(std::move(photo));
    served.push_back({ "phone photo", phone_photo(1600, 1200, 7), {}, {} });
    served.push_back({ "smooth signature photo", signature_photo(1600, 1000, 1), {}, {} });
    // The grain of a desk around the sheet, flattened with the paper, is no pen's lighter ink.
    served.push_back({ "a sheet on a desk", desk_photo(2000, 1500, 1), {}, {} });
    std::vector<std::pair<std::string, ToneSource>> sources;
    for (const LitPhoto& photo : served)
        sources.emplace_back(photo.name, tone_source_of(photo));
    sources.emplace_back("the sample photo",
        tone_source_of_gray(
            read_gray_image(std::filesystem::path(PLUMVERA_SAMPLES) / "signatura.jpg")));
    for (const auto& [name, source] : sources) {
        SCOPED_TRACE(name);
        EXPECT_EQ(propose_offsets(source), percentile_offsets(source.histogram));
    }
}

} // namespace

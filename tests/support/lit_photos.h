#pragma once

#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace plumvera::testing {

// A signature photographed under a given light, with the ink known: generated handwriting on
// paper, lit, with sensor grain, a slight blur and a phone's JPEG coding.
struct LitPhoto
{
    std::string name;
    cv::Mat rgb; // as decoded from the JPEG
    cv::Mat ink; // 255 where the pen put ink, 0 elsewhere
};

// The lights that call for flattening: underexposed with a vignette, evenly underexposed, light
// falling across the page, the phone's hard shadow across the signature.
std::vector<LitPhoto> unevenly_lit_photos();

// Evenly lit pages of every kind: a clean scan, faded ink, ruled paper, grainy paper, blue ink,
// coloured paper, a broad pen cropped tight.
std::vector<LitPhoto> evenly_lit_photos();

} // namespace plumvera::testing

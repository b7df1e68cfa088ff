#pragma once

// The tone steps from an RGB picture, for tests and benchmarks that make their pictures in colour:
// the programs themselves read gray (pipeline/photo_pipeline.h).

#include "tone/tone_proposal.h"
#include "tone/working_image.h"

#include <opencv2/core.hpp>

namespace plumvera {

// The picture's gray levels, its paper flattened where it asks for it.
ToneSource make_tone_source(const cv::Mat& rgb, Flattening flattening = Flattening::automatic);
// The proposal for the RGB picture's levels, unflattened.
ToneOffsets propose_offsets(const cv::Mat& rgb);
// The working image of the RGB picture's levels, flattened where they ask for it.
cv::Mat working_image(const cv::Mat& rgb, int brightness, int contrast);

} // namespace plumvera

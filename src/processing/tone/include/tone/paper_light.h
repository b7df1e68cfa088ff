#pragma once

#include "tone/sheet.h"
#include "tone/working_image.h"

#include <opencv2/core.hpp>

namespace plumvera {

// How the paper of a gray photo is lit: its brightness everywhere, estimated on a picture reduced
// to about 512 pixels on its long side with the ink closed over, so that its cost does not grow
// with the ink.
struct PaperLight
{
    cv::Mat estimate; // 8-bit, the photo reduced by factor each way
    int factor = 1; // a power of two
    float unevenness = 0; // 1 - p5 / p95 of the estimate
    float level = 0; // its p95: how bright the paper is
};

// Whether a picture of this size can be flattened at all: its reduced picture must hold the
// closing's square across its short side. A strip far longer than it is high (a line of pixels,
// 100 000 x 1) is too thin to tell paper from ink, and would make the closing's square thousands
// of pixels wide for nothing: it is never flattened, whatever was asked.
bool can_be_flattened(cv::Size size);

// The picture the paper's light is estimated on, and the sheet found: the gray picture's blocks
// averaged, factor x factor pixels each (a power of two).
struct ReducedPicture
{
    cv::Mat levels;
    int factor = 1;
};

// Only for pictures can_be_flattened allows.
ReducedPicture reduced_for_paper_light(const cv::Mat& gray);
// The paper's light over the sheet: off it, each reduced pixel takes the estimate of the
// sheet's nearest, and the estimate's spread and level are the sheet's alone, so a desk's
// darkness neither asks for flattening nor bends the paper's light along the sheet's edge.
PaperLight estimate_paper_light(const ReducedPicture& reduced, const Sheet& sheet = {});
PaperLight estimate_paper_light(const cv::Mat& gray);

// True for a photo worth flattening: its paper's brightness varies by a tenth or more (a
// vignette, light falling across the page, the phone's shadow), or the paper is dim (below 150)
// all over. An evenly lit page is never flattened.
bool is_unevenly_lit(const PaperLight& light);

// Makes the gray photo's paper evenly light, over its levels: every level times 245 over the
// paper's brightness at that pixel, rounded and clipped. Where the estimate changes (the edge of a
// shadow, of the page on a desk) a pixel takes, within the estimates around it, its own level as
// its paper's, so the edge leaves no line of false ink behind. Gives the flattened levels'
// histogram, counted as they are written instead of in a pass of its own.
// Off the sheet the levels stay as they are, and are not counted.
Histogram flatten_paper_in_place(cv::Mat& gray, const PaperLight& light, const Sheet& sheet = {});

} // namespace plumvera

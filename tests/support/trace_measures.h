#pragma once

#include "lit_photos.h"

#include "tone/tone_proposal.h"
#include "tone/working_image.h"

#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace plumvera::testing {

// Intersection over union of two masks (non-zero set); 1 when both are empty.
double overlap(const cv::Mat& a, const cv::Mat& b);

// The share of an outline's length drawn as staircase steps: axis-aligned segments exactly one
// pixel long, over the whole length of every polygon.
double staircase_share(const std::vector<std::vector<cv::Point>>& polygons);

// A photo with known ink, traced as the programs trace it (gray levels, the paper flattened where
// it asks for it, the working image at some offsets, the whole picture traced), held against its
// ink.
struct TracedPhoto
{
    ToneOffsets offsets;
    double overlap = 0; // of the filled path with the true ink, at the traced size
    double overlap_magnified = 0; // the path and the ink both INK_MAGNIFICATION times larger
    double overlap_with_bitmap = 0; // of the filled path with the cleaned ink it was traced from
    double area_ratio = 0; // the filled path's area over the true ink's
    // Filled pixels more than two pixels from any true ink: paper, print or ruling made ink.
    int stray_pixels = 0;
    double staircase = 0;
    std::size_t document_bytes = 0;
    long long corners = 0;
    int subpaths = 0;
};

// What Open makes of the photo's colours: its gray levels, flattened where the photo asks for it.
ToneSource tone_source_of(const LitPhoto& photo);

// Traced at the offsets; overlap_magnified only when asked and the photo knows its ink magnified.
TracedPhoto traced_photo(
    const LitPhoto& photo, const ToneSource& source, ToneOffsets offsets, bool magnified = true);

// The offsets on the sliders' grid (brightness -100..100 by 10, contrast 0..100 by 25) whose
// trace overlaps the true ink best: the best a patient user could reach.
TracedPhoto best_on_slider_grid(const LitPhoto& photo, const ToneSource& source);

} // namespace plumvera::testing

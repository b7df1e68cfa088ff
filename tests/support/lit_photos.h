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
    // The same ink drawn at INK_MAGNIFICATION times the size, where it is known (not on the
    // photos seen from one side): what a trace placed that much larger should cover.
    cv::Mat ink_magnified;
};

inline constexpr int INK_MAGNIFICATION = 4;

// The lights that call for flattening: underexposed with a vignette, evenly underexposed, light
// falling across the page, the phone's hard shadow across the signature.
std::vector<LitPhoto> unevenly_lit_photos();

// Evenly lit pages of every kind: a clean scan, faded ink, ruled paper, grainy paper, blue ink,
// coloured paper, a broad pen cropped tight.
std::vector<LitPhoto> evenly_lit_photos();

// The pens people sign with, each photographed by a phone (a 3000 x 2250 frame with the
// signature in its middle, JPEG) and scanned (the signature alone, 900 x 300): a blue ballpoint
// whose ink runs from dark (luma about 60) to light (about 170) along the stroke with the
// pressure, and skips; a light-blue gel pen (RGB 90, 130, 225); faded ink (levels 150 to 190 on
// paper at 210); a pencil.
std::vector<LitPhoto> pen_photos();

// The handwriting drawn in black on white with pens 2 to 12 pixels wide, at its own size (900 x
// 300) and 2.5 times larger, each averaged down from a drawing four times larger as a camera
// averages the ink over its pixels: the pictures the tracer's fidelity is held to.
std::vector<LitPhoto> drawn_signatures();

// Fine pens on small pictures, as signature pads and document tools export them: a 400-pixel
// wide signature drawn 1, 2 and 3 pixels wide, dark on white, stored losslessly.
std::vector<LitPhoto> fine_pen_pictures();

// The conditions where a trace most easily loses or gains ink: ruled paper whose rules are
// lighter than the ink under a full-size and a small fine-pen signature, a defocused page and a
// defocused fine pen, faded ink from a fine pen, and a signature-pad PNG (a 2-pixel pen in pure
// black, anti-aliased, on white, stored losslessly).
std::vector<LitPhoto> hard_condition_photos();

} // namespace plumvera::testing

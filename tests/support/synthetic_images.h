#pragma once

#include <opencv2/core.hpp>

namespace plumvera::testing {

// A phone photo of a signature on paper: uneven light, sensor noise, pen strokes of varying
// width with loops and holes, and a faint printed line. 8-bit RGB.
cv::Mat signature_photo(int width, int height, unsigned seed = 1);

// A signature as a phone camera takes it: the page seen slightly from one side (perspective), a
// little out of focus, uneven light, stronger sensor noise in luminance and colour, as 8-bit RGB.
// Saved as JPEG at quality 88 with 4:2:0 chroma it decodes and traces as users' photos do,
// unlike the smooth picture above.
cv::Mat phone_photo(int width, int height, unsigned seed = 1);

// A phone photo of a signed sheet that does not fill the frame: the sheet seen from a little to one
// side and turned by a few degrees, a dark grained desk around it, wide at the corners; then the
// phone's blur and noise as above.
cv::Mat desk_photo(int width, int height, unsigned seed = 1);

// The JPEG settings of a phone photo: quality 88; OpenCV's encoder halves the chroma both ways.
inline constexpr int PHONE_JPEG_QUALITY = 88;

// Random 8-bit RGB pixels.
cv::Mat random_rgb(int width, int height, unsigned seed);

// A square 8-bit gray picture of side pixels: a 64 x 64 tile of random black and white pixels
// repeated, the densest ink a picture can hold (every pixel a shape or a hole's edge).
cv::Mat tiled_noise(int side);

} // namespace plumvera::testing

#pragma once

#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace plumvera::testing {

// A real picture written by OpenCV's encoders at their most compact settings, as a decompression
// bomb rule must still open it: its bytes, and what it is and how it was written.
struct CompactFile
{
    std::string picture; // "grainy blank scan 2480 x 3508"
    std::string encoding; // ".png, black and white"
    long long pixels = 0;
    std::vector<std::uint8_t> bytes;
};

// A grainy blank scan (A4 at 300 dpi), a signature on a clean A4 page at 600 dpi in black and
// white, and a phone photo (2000 x 1500), each in every format and setting that codes it most
// compactly: PNG at its strongest compression (in black and white too), JPEG at quality 50 and
// progressive at 95, lossless and lossy WebP, TIFF with LZW and deflate, BMP, and PGM for the gray
// ones. scale makes every picture and its drawing that much smaller (or larger): a page and its
// signature at half scale keep their share of ink, and code nearly as compactly.
std::vector<CompactFile> compact_files(double scale = 1.0);

} // namespace plumvera::testing

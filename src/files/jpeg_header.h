#pragma once

// What a JPEG stream says of itself before any pixel is decoded: its markers walked without
// decoding (its frame, its scans and what they cost the decoder) and its EXIF orientation.

#include "byte_reading.h"
#include "picture_formats.h"

#include <opencv2/core.hpp>

#include <optional>

namespace plumvera {

// The first scan spends at least a bit on every 8 x 8 block: 512 pixels a byte, and real pages
// reach half that. A progressive stream may leave that scan out and code a flat page in its
// headers alone (over 100 000 pixels a byte at 16 megapixels), and a colour one at 2 000 pixels a
// byte costs a decoder over 5 s; both are refused.
inline constexpr long long JPEG_MOST_PIXELS_PER_BYTE = 1'024;

bool is_jpeg(Bytes bytes);

// The markers of a JPEG stream, walked without decoding.
struct JpegLayout
{
    bool complete = false; // the stream reaches its end-of-image marker
    int scans = 0; // start-of-scan markers before it
    std::optional<cv::Size> frame; // as the first frame header declares it
    long long frame_blocks = 0; // the 8 x 8 blocks of all the frame's components
    // The blocks the decoder passes over, summed over the scans: a scan of one component passes
    // over its blocks, one of several over every block of the frame.
    long long block_visits = 0;
    long long scan_bytes = 0; // the scans' headers and coded data
};

// Each scan sends the decoder over the blocks of its components, whatever few bytes it holds:
// an arithmetic-coded scan can code a blank page's blocks in almost nothing. On a picture checked
// for bombs, the blocks of all its scans together are held to this many for each byte of the
// scans themselves (their headers and coded data; other segments can be padded at will). A
// progressive phone photo passes over well under one block a byte, a blank progressive CMYK page
// over a few dozen; a blank page's scan repeated reaches thousands.
inline constexpr long long MOST_JPEG_BLOCK_VISITS_PER_BYTE = 64;

// None when the bytes do not start like a JPEG stream.
std::optional<JpegLayout> jpeg_layout(Bytes bytes);

std::optional<cv::Size> jpeg_size(Bytes bytes);

// What the checks before decoding need of a JPEG, its stream walked once: refused when cut short
// (such files decode "successfully" to gray) or of endless scans; its frame, the memory of its
// colours and of the coefficients of several scans, the passes its scans make.
DeclaredPicture declared_jpeg(Bytes bytes);

// The orientation in the first APP1 segment holding EXIF, before the picture's data begins.
std::optional<int> jpeg_orientation(Bytes bytes);

} // namespace plumvera

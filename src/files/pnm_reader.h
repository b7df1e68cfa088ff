#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <span>

namespace plumvera {

// A PBM, PGM or PPM picture (P1 to P6) as 8-bit RGB, read here as the format defines it: its
// levels scaled from its maximum value to 0..255 (a PGM of maximum 1 is black and white, one of
// 4095 twelve-bit gray), one- and two-byte samples, comments wherever blanks may stand, even
// right after a number; in a PBM a set bit is black. Throws ImageError (damaged) when the header
// or the samples are not what the format allows or end before the picture does. The bytes have
// passed check_before_decoding.
cv::Mat decode_pnm_rgb(std::span<const std::uint8_t> bytes);

} // namespace plumvera

#pragma once

// The plumvera_codecs module: OpenCV's image codecs, and libheif for HEIC and HEIF where the build
// has it, behind plain C names. The program loads it
// on first use, so that starting up costs none of the hundred-odd libraries the codecs pull in,
// and finds its two entry points by names that no compiler or library version changes. The
// module and the program are built together from this header; the build text below keeps a
// module of another build from being used.

#include <opencv2/core/version.hpp>

namespace plumvera::codecs {

// What a call of the module came to.
enum Status : int {
    OK = 0,
    UNREADABLE = 1, // not an image the codecs know, or damaged data
    TOO_LARGE = 2, // dimensions beyond OpenCV's limits, refused before any allocation
    NO_MEMORY = 3,
    FAILED = 4, // anything else the codecs raised
    DAMAGED = 5, // decoded, but the image library reported data it could not decode
};

// How to decode; EXIF orientation tags are never applied (a HEIF file's own turns are).
enum Mode : int {
    COLOR = 0, // 8-bit blue, green, red
    UNCHANGED = 1, // the file's own channels and depth
};

// Decodes the encoded bytes with cv::imdecode, or a HEIF file with libheif, into *image (a
// cv::Mat).
using Decode = int (*)(const unsigned char* bytes, unsigned long long size, int mode, void* image);
// Encodes *image (a const cv::Mat) as PNG into *bytes (a std::vector<unsigned char>).
using EncodePng = int (*)(const void* image, void* bytes);
// The build the module belongs to: BUILD_TEXT as the module was compiled.
using Build = const char* (*)();

inline constexpr char DECODE[] = "plumvera_codecs_decode";
inline constexpr char ENCODE_PNG[] = "plumvera_codecs_encode_png";
inline constexpr char BUILD[] = "plumvera_codecs_build";

// A cv::Mat and a std::vector cross between the two sides, so both must come from one OpenCV
// and one interface version.
inline constexpr char BUILD_TEXT[] = "plumvera codecs interface 3, OpenCV " CV_VERSION;

} // namespace plumvera::codecs

#pragma once

// Files made to hurt a picture reader, and unusual files it must still open: each made from a few
// bytes here, so that the tests, the fuzzer's seeds and the measurements share them.

#include <opencv2/core.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace plumvera::testing {

// A PNG chunk of the type and data, with its length before and its checksum after.
std::string png_chunk(const std::string& type, const std::string& data);

// The header of a 24-bit BMP claiming the given size, followed by a few bytes of pixels.
std::string bmp_header_claiming(int width, int height);

// A PNG of one-bit pixels whose header claims the given size, with a few bytes of data.
std::string png_header_claiming(std::uint32_t width, std::uint32_t height);

// A lossless WebP of 34 bytes whose header claims the given size (at most 16384 each way).
std::string webp_header_claiming(std::uint32_t width, std::uint32_t height);

// A lossless WebP of the given size, all white, its stream followed by zero bytes: its pixels
// cost no bit, and the padding makes it as large as a picture of its size may be.
std::string white_lossless_webp(std::uint32_t width, std::uint32_t height, std::size_t padding);

// A JPEG with extra copies of its last scan (header and data) before its end marker: each one
// another pass over the whole picture for the decoder.
std::string jpeg_with_scans(const std::string& jpeg, int extra);

// A hostile file, what it is, and the words its refusal must hold.
struct HostileFile
{
    std::string name; // a file name with the format's extension
    std::string bytes;
    std::string refusal;
};

// One file of each kind that made the reader spend gigabytes or seconds, or trace what is not
// there: chunks and tags claiming more than the file holds, bombs of every format (a lossless
// WebP stream without its chunk header, fax pages padded with zeros, an arithmetic-coded JPEG of
// one scan repeated), pictures whose decoding would take gigabytes, formats and samples the
// program does not offer, JPEGs cut short on the reader's every route, TIFF data that cannot be
// decoded. Some are made from the fixtures in the given folder.
std::vector<HostileFile> hostile_files(const std::filesystem::path& fixtures);

// A valid file that is unusual, and the size it opens at.
struct UnusualFile
{
    std::string name;
    std::string bytes;
    int width, height;
};

// Files that are valid, if rare: an uncompressed gray TIFF in 16 x 16 tiles, TIFFs whose size is
// in BYTE or SSHORT tags or whose width tag is given twice, a PNM with a comment right after its
// magic number, a progressive JPEG of 20 scans, a blank group 4 fax page, a lossless WebP stream
// without its chunk header.
std::vector<UnusualFile> unusual_files(const std::filesystem::path& fixtures);

// A small file that costs much to read or trace: a line of pixels 100 000 long, a one-bit
// checkerboard of 8000 x 8000 and 4000 x 4000, diagonal hatching as on cheques of 4000 x 4000, a
// blank progressive CMYK JPEG of 6000 x 6000, a 64 x 64 PNG of 998 compressed text chunks of
// 7.9 MB each.
struct CostlyFile
{
    std::string name;
    std::string bytes;
};
std::vector<CostlyFile> costly_files();

// Pages whose ink passes the corner count yet whose outlines run for millions of pixel edges, each
// of side x side pixels, black ink (0) on white (255), the ink a few pixels in from the border:
// one-pixel hairlines at 0, 45 and 90 degrees with one or two pixels of paper between (at 45
// degrees and one pixel apart, a checkerboard), a comb of one-pixel teeth, gentle waves, square
// and round spirals, and square and round rings one pixel apart. name is e.g.
// "hairlines-0-gap1-4000".
struct LongOutlinePage
{
    std::string name;
    cv::Mat picture;
};
std::vector<LongOutlinePage> long_outline_pages(int side);
// The same pages drawn one at a time, each handed to visit: a 20000-pixel page is 400 MB.
void for_each_long_outline_page(int side, const std::function<void(LongOutlinePage)>& visit);

// A picture as a one-bit PNG, compressed hard: how such pages travel.
std::string one_bit_png(const cv::Mat& picture);

// A JPEG of one CMYK colour all over (four bytes, as stored: Adobe's inverted CMYK, 255 no ink),
// progressive or not.
std::string cmyk_jpeg(int width, int height, const std::uint8_t cmyk[4], bool progressive);

// Valid pictures that readers get wrong, each with the red, green and blue levels of its pixels,
// left to right, top to bottom, as the picture shows them on white paper: PNM levels scaled from
// their maximum value, TIFF alpha (associated or not, 8 or 16 bits), a gray PNG's transparent
// level at 1, 2, 4, 8 and 16 bits, a WebP whose header hides its alpha chunk.
struct ShownPicture
{
    std::string name;
    std::string bytes;
    int width, height;
    std::vector<int> gray_levels; // each pixel's level, the same in red, green and blue
    int tolerance; // lossy coding's error
};
std::vector<ShownPicture> pictures_shown_on_paper();

// A TIFF of 4 x 2 pixels with the orientation tag, either an 8-bit gray strip or a 4-bit one
// (which only the TIFF library reads): the top-left pixel black, the top-right one level 136,
// the rest white, as stored.
std::string oriented_tiff(int orientation, int bits);

} // namespace plumvera::testing

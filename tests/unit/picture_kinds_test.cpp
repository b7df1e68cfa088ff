// Pictures as people hold them: signatures with transparent paper, and phone photos stored
// sideways with an orientation tag. Both must be read as a viewer shows them.
#include "document/svg_document.h"
#include "files/image_file.h"
#include "tone/tone_proposal.h"
#include "tone/working_image.h"
#include "trace/trace.h"

#include "file_util.h"
#include "handwriting.h"
#include "hostile_files.h"
#include "path_raster.h"
#include "rgb_road.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using namespace plumvera;
using plumvera::testing::read_text;
using plumvera::testing::TempDir;
using plumvera::testing::write_text;

namespace {

const std::filesystem::path FIXTURES = PLUMVERA_FIXTURES;

using Bytes = std::vector<std::uint8_t>;

Bytes encoded(const char* extension, const cv::Mat& image, const std::vector<int>& settings = {})
{
    Bytes bytes;
    EXPECT_TRUE(cv::imencode(extension, image, bytes, settings));
    return bytes;
}

// The whole road of the window and the batch command, from the decoded picture to the outlines
// its document is written of.
std::vector<std::vector<cv::Point>> traced_polygons(const cv::Mat& rgb)
{
    const ToneSource source = make_tone_source(rgb);
    const ToneOffsets offsets = propose_offsets(source);
    return trace(working_image(source, offsets.brightness, offsets.contrast)).polygons;
}

double overlap(const cv::Mat& a, const cv::Mat& b)
{
    const double either = cv::countNonZero(a | b);
    return either > 0 ? cv::countNonZero(a & b) / either : 1.0;
}

// A signature as a signature pad exports it: the ink's coverage is the alpha, the colour stored
// everywhere, paper included, is black. Blue, green, red, alpha.
cv::Mat signature_pad_picture(const cv::Mat& coverage)
{
    cv::Mat bgra(coverage.size(), CV_8UC4, cv::Scalar(0, 0, 0, 0));
    cv::insertChannel(coverage, bgra, 3);
    return bgra;
}

// The same picture drawn on white paper instead, as red, green, blue: alpha x black + (1 - alpha)
// x white is 255 - coverage.
cv::Mat on_white(const cv::Mat& coverage)
{
    cv::Mat gray = 255 - coverage;
    cv::Mat rgb;
    cv::cvtColor(gray, rgb, cv::COLOR_GRAY2RGB);
    return rgb;
}

// The ink of the handwriting fixture as 0 to 255 coverage.
cv::Mat drawn_coverage(int pen_width)
{
    return 255 - plumvera::testing::handwriting(pen_width);
}

// A 32-bit BMP with the V5 header that declares an alpha mask, bottom-up rows.
Bytes bmp_with_alpha_mask(const cv::Mat& bgra)
{
    constexpr std::uint32_t FILE_HEADER = 14;
    constexpr std::uint32_t INFO_HEADER = 124;
    constexpr std::uint32_t BITFIELDS = 3;
    const auto row_bytes = static_cast<std::uint32_t>(bgra.cols * 4);
    const std::uint32_t pixels = row_bytes * static_cast<std::uint32_t>(bgra.rows);
    Bytes bytes;
    auto put = [&bytes](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    bytes.push_back('B');
    bytes.push_back('M');
    put(FILE_HEADER + INFO_HEADER + pixels, 4);
    put(0, 4);
    put(FILE_HEADER + INFO_HEADER, 4);
    put(INFO_HEADER, 4);
    put(static_cast<std::uint32_t>(bgra.cols), 4);
    put(static_cast<std::uint32_t>(bgra.rows), 4);
    put(1, 2); // planes
    put(32, 2); // bits per pixel
    put(BITFIELDS, 4);
    put(pixels, 4);
    put(2835, 4); // 72 dpi
    put(2835, 4);
    put(0, 4); // colours used
    put(0, 4); // important colours
    put(0x00FF0000, 4); // red mask
    put(0x0000FF00, 4); // green
    put(0x000000FF, 4); // blue
    put(0xFF000000, 4); // alpha
    while (bytes.size() < FILE_HEADER + INFO_HEADER)
        bytes.push_back(0);
    for (int y = bgra.rows - 1; y >= 0; --y)
        bytes.insert(bytes.end(), bgra.ptr<std::uint8_t>(y), bgra.ptr<std::uint8_t>(y) + row_bytes);
    return bytes;
}

TEST(TransparentPictures, ASignaturePadPngTracesAsTheSameSignatureOnWhitePaper)
{
    const cv::Mat coverage = drawn_coverage(3);
    const cv::Mat rgb = decode_rgb_image(encoded(".png", signature_pad_picture(coverage)));
    const cv::Mat white = decode_rgb_image(encoded(".png", on_white(coverage)));
    ASSERT_EQ(cv::norm(rgb, white, cv::NORM_INF), 0);

    const std::vector<std::vector<cv::Point>> polygons = traced_polygons(rgb);
    EXPECT_EQ(polygons, traced_polygons(white));
    const cv::Mat filled = plumvera::testing::rasterize_even_odd(polygons, coverage.size());
    EXPECT_GE(overlap(filled, coverage >= 128), 0.9);
}

TEST(TransparentPictures, EveryKindOfAlphaIsLaidOnWhitePaper)
{
    // A small picture with every level of coverage: fully transparent paper, half-covered edges,
    // solid ink; its paper stores black, and one patch stores red under half transparency.
    cv::Mat coverage(16, 24, CV_8UC1, cv::Scalar(0));
    cv::rectangle(coverage, cv::Rect(4, 4, 12, 6), cv::Scalar(255), cv::FILLED);
    cv::rectangle(coverage, cv::Rect(3, 3, 14, 8), cv::Scalar(128), 1);
    cv::Mat bgra = signature_pad_picture(coverage);
    cv::Mat patch = bgra(cv::Rect(18, 10, 4, 4));
    patch.setTo(cv::Scalar(0, 0, 255, 128));
    cv::Mat expected = on_white(coverage);
    // 128/255 x 255 + 127/255 x 255 = 255 for red; 127/255 x 255 = 127 for green and blue.
    expected(cv::Rect(18, 10, 4, 4)).setTo(cv::Scalar(255, 127, 127));

    cv::Mat bgra16;
    bgra.convertTo(bgra16, CV_16U, 257.0); // the same levels at 16 bits

    struct Case
    {
        const char* kind;
        Bytes bytes;
    };
    const Case cases[] = {
        { .kind = "PNG, 8-bit RGBA", .bytes = encoded(".png", bgra) },
        { .kind = "PNG, 16-bit RGBA", .bytes = encoded(".png", bgra16) },
        { .kind = "WebP with alpha",
            .bytes = encoded(".webp", bgra, { cv::IMWRITE_WEBP_QUALITY, 101 }) },
        { .kind = "TIFF with alpha", .bytes = encoded(".tiff", bgra) },
        { .kind = "BMP with an alpha mask", .bytes = bmp_with_alpha_mask(bgra) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const cv::Mat rgb = decode_rgb_image(c.bytes);
        ASSERT_EQ(rgb.size(), expected.size());
        EXPECT_EQ(cv::norm(rgb, expected, cv::NORM_INF), 0);
    }
}

TEST(TransparentPictures, FixturesWithTransparency)
{
    // Each stores red under a transparent first pixel and the pattern elsewhere.
    for (const char* file : { "rgba.png", "rgba.webp", "palette_alpha.png", "gray_alpha.png" }) {
        SCOPED_TRACE(file);
        const cv::Mat rgb = read_rgb_image(FIXTURES / file);
        EXPECT_EQ(rgb.at<cv::Vec3b>(0, 0), cv::Vec3b(255, 255, 255));
        EXPECT_NE(rgb.at<cv::Vec3b>(1, 0), cv::Vec3b(255, 255, 255)); // black, opaque
    }
}

TEST(TransparentPictures, OpaquePicturesAreReadAsBefore)
{
    const cv::Mat photo = plumvera::testing::handwriting(3);
    cv::Mat bgr;
    cv::cvtColor(photo, bgr, cv::COLOR_GRAY2BGR);
    cv::Mat bgra;
    cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA); // alpha 255 everywhere
    cv::Mat unused_alpha = bgra.clone();
    cv::extractChannel(cv::Mat::zeros(bgra.size(), CV_8UC1), unused_alpha, 0);
    cv::Mat no_alpha_byte = bgra.clone();
    std::vector<cv::Mat> channels;
    cv::split(bgra, channels);
    channels[3] = cv::Scalar(0);
    cv::merge(channels, no_alpha_byte); // a 32-bit BMP whose fourth byte nobody wrote

    cv::Mat rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    const std::pair<const char*, Bytes> cases[] = {
        { "opaque RGBA PNG", encoded(".png", bgra) },
        { "RGB PNG", encoded(".png", bgr) },
        { "32-bit BMP, alpha mask, every pixel at alpha 0", bmp_with_alpha_mask(no_alpha_byte) },
    };
    for (const auto& [kind, bytes] : cases) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(cv::norm(decode_rgb_image(bytes), rgb, cv::NORM_INF), 0);
    }
}

// An EXIF segment (APP1) holding one directory entry: the orientation, as a SHORT.
std::string exif_segment(int orientation, bool big_endian = true)
{
    std::string tiff
        = big_endian ? std::string("MM\0*\0\0\0\x08", 8) : std::string("II*\0\x08\0\0\0", 8);
    auto put16 = [&](int value) {
        const char high = static_cast<char>(value >> 8), low = static_cast<char>(value & 0xFF);
        tiff += big_endian ? std::string { high, low } : std::string { low, high };
    };
    auto put32 = [&](std::uint32_t value) {
        put16(static_cast<int>(big_endian ? value >> 16 : value & 0xFFFF));
        put16(static_cast<int>(big_endian ? value & 0xFFFF : value >> 16));
    };
    put16(1); // one entry
    put16(0x0112);
    put16(3); // SHORT
    put32(1);
    put16(orientation);
    put16(0);
    put32(0); // no next directory
    const std::string body = std::string("Exif\0\0", 6) + tiff;
    const auto length = static_cast<int>(body.size() + 2);
    return std::string("\xff\xe1", 2) + static_cast<char>(length >> 8)
        + static_cast<char>(length & 0xFF) + body;
}

std::string with_segment(const Bytes& jpeg, const std::string& segment)
{
    return std::string("\xff\xd8", 2) + segment + std::string(jpeg.begin() + 2, jpeg.end());
}

Bytes as_bytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// An asymmetric drawing of flat 8 x 8 blocks: a gray JPEG at quality 100 codes each block
// exactly, so that every stored orientation decodes to the very same pixels.
cv::Mat asymmetric_drawing()
{
    cv::Mat drawing(48, 64, CV_8UC1, cv::Scalar(240));
    const cv::Rect blocks[]
        = { { 8, 8, 8, 32 }, { 16, 8, 24, 8 }, { 16, 24, 16, 8 }, { 48, 32, 8, 8 } };
    for (const cv::Rect& block : blocks)
        drawing(block).setTo(cv::Scalar(20));
    return drawing;
}

TEST(Orientation, EveryTagGivesTheSameUprightPictureAndDocument)
{
    const cv::Mat upright_drawing = asymmetric_drawing();
    // How a camera stores the upright scene for each tag: the turn a viewer undoes.
    const std::function<cv::Mat(const cv::Mat&)> store[] = {
        nullptr,
        [](const cv::Mat& m) { return m.clone(); },
        [](const cv::Mat& m) {
            cv::Mat s;
            cv::flip(m, s, 1);
            return s;
        },
        [](const cv::Mat& m) {
            cv::Mat s;
            cv::flip(m, s, -1);
            return s;
        },
        [](const cv::Mat& m) {
            cv::Mat s;
            cv::flip(m, s, 0);
            return s;
        },
        [](const cv::Mat& m) {
            cv::Mat s;
            cv::transpose(m, s);
            return s;
        },
        [](const cv::Mat& m) {
            cv::Mat s;
            cv::rotate(m, s, cv::ROTATE_90_COUNTERCLOCKWISE);
            return s;
        },
        [](const cv::Mat& m) {
            cv::Mat s;
            cv::transpose(m, s);
            cv::flip(s, s, -1);
            return s;
        },
        [](const cv::Mat& m) {
            cv::Mat s;
            cv::rotate(m, s, cv::ROTATE_90_CLOCKWISE);
            return s;
        },
    };
    const cv::Mat expected
        = decode_rgb_image(encoded(".jpg", upright_drawing, { cv::IMWRITE_JPEG_QUALITY, 100 }));
    ASSERT_EQ(expected.size(), upright_drawing.size());
    const std::vector<std::vector<cv::Point>> expected_polygons = traced_polygons(expected);
    ASSERT_FALSE(expected_polygons.empty());

    for (int orientation = 1; orientation <= 8; ++orientation) {
        for (const bool big_endian : { true, false }) {
            SCOPED_TRACE("orientation " + std::to_string(orientation)
                + (big_endian ? ", big-endian" : ", little-endian"));
            const Bytes stored = encoded(
                ".jpg", store[orientation](upright_drawing), { cv::IMWRITE_JPEG_QUALITY, 100 });
            const Bytes tagged
                = as_bytes(with_segment(stored, exif_segment(orientation, big_endian)));
            const cv::Mat rgb = decode_rgb_image(tagged);
            ASSERT_EQ(rgb.size(), expected.size());
            EXPECT_EQ(cv::norm(rgb, expected, cv::NORM_INF), 0);
            EXPECT_EQ(traced_polygons(rgb), expected_polygons);
            // OpenCV's own decoder, told to apply the tag, agrees: the picture is turned once.
            cv::Mat by_opencv = cv::imdecode(tagged, cv::IMREAD_COLOR);
            cv::cvtColor(by_opencv, by_opencv, cv::COLOR_BGR2RGB);
            EXPECT_EQ(cv::norm(rgb, by_opencv, cv::NORM_INF), 0);
        }
    }
}

TEST(Orientation, AMissingDamagedOrUnknownTagLeavesThePictureAsStored)
{
    const cv::Mat drawing = asymmetric_drawing();
    const Bytes jpeg = encoded(".jpg", drawing, { cv::IMWRITE_JPEG_QUALITY, 100 });
    const cv::Mat as_stored = decode_rgb_image(jpeg);
    std::string count_of_two = exif_segment(6);
    count_of_two[4 + 6 + 8 + 2 + 7] = 2; // the entry's count: two values instead of one
    std::string directory_beyond = exif_segment(6);
    directory_beyond[4 + 6 + 7] = 0x7F; // the first directory's offset, past the segment's end
    const std::string cut_entry
        = std::string("\xff\xe1\x00\x14", 4) + exif_segment(6).substr(4, 18);

    const std::pair<const char*, std::string> cases[] = {
        { "no tag", std::string() },
        { "orientation 0", exif_segment(0) },
        { "orientation 9", exif_segment(9) },
        { "a count of two", count_of_two },
        { "a directory beyond the segment", directory_beyond },
        { "an entry cut short", cut_entry },
        { "not EXIF",
            std::string("\xff\xe1\x00\x08"
                        "Exig\0\0",
                10) },
    };
    for (const auto& [what, segment] : cases) {
        SCOPED_TRACE(what);
        const cv::Mat rgb = decode_rgb_image(as_bytes(with_segment(jpeg, segment)));
        ASSERT_EQ(rgb.size(), as_stored.size());
        EXPECT_EQ(cv::norm(rgb, as_stored, cv::NORM_INF), 0);
    }
}

std::string little_endian32(std::uint32_t value)
{
    return { static_cast<char>(value), static_cast<char>(value >> 8),
        static_cast<char>(value >> 16), static_cast<char>(value >> 24) };
}

// A PNG with an eXIf chunk after its header chunk.
Bytes png_with_orientation(const cv::Mat& image, int orientation)
{
    const Bytes png = encoded(".png", image);
    const std::string exif = exif_segment(orientation).substr(4 + 6); // the TIFF data alone
    const std::string text(png.begin(), png.end());
    const std::size_t after_header = 8 + 8 + 13 + 4;
    return as_bytes(text.substr(0, after_header) + plumvera::testing::png_chunk("eXIf", exif)
        + text.substr(after_header));
}

// A lossless WebP in the extended form, with an EXIF chunk after its picture.
Bytes webp_with_orientation(const cv::Mat& image, int orientation)
{
    const Bytes webp = encoded(".webp", image, { cv::IMWRITE_WEBP_QUALITY, 101 });
    const std::string text(webp.begin(), webp.end());
    EXPECT_EQ(text.substr(12, 4), "VP8L");
    const std::string picture = text.substr(12);
    const std::string exif = exif_segment(orientation).substr(4 + 6);
    std::string extended_header
        = "VP8X" + little_endian32(10) + std::string(1, '\x08') + std::string(3, '\0');
    const auto width = static_cast<std::uint32_t>(image.cols - 1);
    const auto height = static_cast<std::uint32_t>(image.rows - 1);
    extended_header += little_endian32(width).substr(0, 3) + little_endian32(height).substr(0, 3);
    std::string exif_chunk
        = "EXIF" + little_endian32(static_cast<std::uint32_t>(exif.size())) + exif;
    if (exif.size() % 2 == 1)
        exif_chunk += '\0';
    const std::string body = "WEBP" + extended_header + picture + exif_chunk;
    return as_bytes("RIFF" + little_endian32(static_cast<std::uint32_t>(body.size())) + body);
}

TEST(Orientation, PngAndWebpTagsAreAppliedToo)
{
    cv::Mat drawing;
    cv::cvtColor(asymmetric_drawing(), drawing, cv::COLOR_GRAY2BGR);
    cv::Mat expected;
    cv::rotate(drawing, expected, cv::ROTATE_90_CLOCKWISE); // what orientation 6 shows
    cv::cvtColor(expected, expected, cv::COLOR_BGR2RGB);
    const std::pair<const char*, Bytes> cases[] = {
        { "PNG", png_with_orientation(drawing, 6) },
        { "WebP", webp_with_orientation(drawing, 6) },
    };
    for (const auto& [format, bytes] : cases) {
        SCOPED_TRACE(format);
        const cv::Mat rgb = decode_rgb_image(bytes);
        ASSERT_EQ(rgb.size(), expected.size());
        EXPECT_EQ(cv::norm(rgb, expected, cv::NORM_INF), 0);
    }
}

TEST(Orientation, TiffsAreTurnedOnce)
{
    // The pattern stored 4 x 2 with the tag asking for a quarter turn clockwise; OpenCV's TIFF
    // decoder applies it itself, and the reader must not turn it again.
    const cv::Mat stored = read_rgb_image(FIXTURES / "rgb.tif");
    cv::Mat expected;
    cv::rotate(stored, expected, cv::ROTATE_90_CLOCKWISE);
    const cv::Mat rgb = read_rgb_image(FIXTURES / "rotated.tif");
    ASSERT_EQ(rgb.size(), expected.size());
    EXPECT_EQ(cv::norm(rgb, expected, cv::NORM_INF), 0);
}

} // namespace

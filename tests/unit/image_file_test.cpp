#include "files/image_file.h"
#include "files/path_text.h"
#include "tone/working_image.h"

#include "file_bytes.h"
#include "jpeg_header.h"
#include "picture_formats.h"
#include "png_header.h"
#include "tiff_header.h"
#include "webp_header.h"

#include "file_util.h"
#include "hostile_files.h"
#include "rgb_road.h"
#include "temp_dir.h"

#include "compact_pictures.h"
#include "gray_of_rgb.h"
#include "synthetic_images.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using namespace plumvera;
using plumvera::testing::bmp_header_claiming;
using plumvera::testing::read_text;
using plumvera::testing::TempDir;
using plumvera::testing::to_gray;
using plumvera::testing::write_text;

namespace {

const std::filesystem::path FIXTURES = PLUMVERA_FIXTURES;

// The 4 x 2 pattern every lossless fixture holds, in RGB.
const cv::Vec3b PATTERN[2][4] = {
    { { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 }, { 255, 255, 255 } },
    { { 0, 0, 0 }, { 128, 128, 128 }, { 10, 200, 90 }, { 250, 180, 20 } },
};

// The levels of the gray fixtures.
const int GRAY_PATTERN[2][4] = { { 0, 50, 100, 150 }, { 200, 250, 128, 255 } };

// The JPEG fixtures hold the pattern enlarged four times; their blocks of one colour survive
// quality 100 coding within this many levels.
constexpr int JPEG_TOLERANCE = 12;

void expect_pattern(const cv::Mat& image, int scale, int tolerance, bool gray = false)
{
    ASSERT_EQ(image.type(), CV_8UC3);
    ASSERT_EQ(image.size(), cv::Size(4 * scale, 2 * scale));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            const auto level = static_cast<uchar>(GRAY_PATTERN[y][x]);
            const cv::Vec3b expected = gray ? cv::Vec3b(level, level, level) : PATTERN[y][x];
            const cv::Vec3b got = image.at<cv::Vec3b>(y * scale + scale / 2, x * scale + scale / 2);
            for (int c = 0; c < 3; ++c)
                EXPECT_LE(std::abs(got[c] - expected[c]), tolerance)
                    << "pixel " << x << "," << y << " channel " << c;
        }
}

TEST(ReadImage, EveryFormatAndPixelLayoutComesBackAsRgb)
{
    struct Case
    {
        const char* file;
        int scale;
        int tolerance;
        bool gray;
    };
    const Case cases[] = {
        { .file = "rgb.png", .scale = 1, .tolerance = 0, .gray = false },
        { .file = "palette.png", .scale = 1, .tolerance = 0, .gray = false },
        { .file = "gray.png", .scale = 1, .tolerance = 0, .gray = true },
        { .file = "rgb16.png", .scale = 1, .tolerance = 0, .gray = false },
        { .file = "rgb.bmp", .scale = 1, .tolerance = 0, .gray = false },
        { .file = "rgb.tif", .scale = 1, .tolerance = 0, .gray = false },
        { .file = "gray16.tif", .scale = 1, .tolerance = 1, .gray = true },
        { .file = "rgb.webp", .scale = 1, .tolerance = 0, .gray = false },
        { .file = "rgb.jpg", .scale = 4, .tolerance = JPEG_TOLERANCE, .gray = false },
        { .file = "progressive.jpg", .scale = 4, .tolerance = JPEG_TOLERANCE, .gray = false },
        { .file = "cmyk.jpg",
            .scale = 4,
            .tolerance = 3 * JPEG_TOLERANCE,
            .gray = false }, // colour managed by the writer, not by us
        { .file = "png_named.jpg",
            .scale = 1,
            .tolerance = 0,
            .gray = false }, // the content decides, not the name
        { .file = "pages.tif", .scale = 1, .tolerance = 0, .gray = false }, // first page only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const cv::Mat rgb = read_rgb_image(FIXTURES / c.file);
        expect_pattern(rgb, c.scale, c.tolerance, c.gray);
        // Straight to gray gives exactly the gray of the colour picture.
        EXPECT_EQ(cv::norm(read_gray_image(FIXTURES / c.file), to_gray(rgb), cv::NORM_INF), 0);
    }
}

// JPEG files skip OpenCV's codecs: the pixels must be the ones OpenCV's decoder gives.
TEST(ReadImage, JpegPixelsAreOpenCVsPixels)
{
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
    for (const char* name : { "rgb.jpg", "progressive.jpg", "cmyk.jpg", "rotated.jpg" })
        files.emplace_back(name, read_file_bytes(FIXTURES / name));
    cv::Mat photo = plumvera::testing::phone_photo(331, 217, 3);
    cv::cvtColor(photo, photo, cv::COLOR_RGB2BGR);
    cv::Mat gray;
    cv::cvtColor(photo, gray, cv::COLOR_BGR2GRAY);
    const std::pair<const char*, std::vector<int>> settings[] = {
        { "quality 88", { cv::IMWRITE_JPEG_QUALITY, 88 } },
        { "quality 30", { cv::IMWRITE_JPEG_QUALITY, 30 } },
        { "progressive", { cv::IMWRITE_JPEG_PROGRESSIVE, 1 } },
        { "restart markers", { cv::IMWRITE_JPEG_RST_INTERVAL, 3 } },
    };
    for (const auto& [what, parameters] : settings) {
        std::vector<std::uint8_t> bytes;
        cv::imencode(".jpg", photo, bytes, parameters);
        files.emplace_back(what, bytes);
    }
    std::vector<std::uint8_t> gray_bytes, tiny_bytes;
    cv::imencode(".jpg", gray, gray_bytes);
    files.emplace_back("gray", gray_bytes);
    cv::imencode(".jpg", cv::Mat(1, 1, CV_8UC3, cv::Scalar(10, 200, 90)), tiny_bytes);
    files.emplace_back("one pixel", tiny_bytes);
    // CMYK, decoded once and converted here: paper, full black, a blue ink, a dull red.
    const std::uint8_t inks[][4] = { { 255, 255, 255, 255 }, { 255, 255, 255, 0 },
        { 40, 120, 250, 90 }, { 200, 30, 60, 170 } };
    for (const auto& ink : inks)
        for (const bool progressive : { false, true }) {
            const std::string cmyk = plumvera::testing::cmyk_jpeg(24, 16, ink, progressive);
            files.emplace_back(
                "CMYK " + std::to_string(ink[0]) + (progressive ? " progressive" : ""),
                std::vector<std::uint8_t>(cmyk.begin(), cmyk.end()));
        }

    for (const auto& [what, bytes] : files) {
        SCOPED_TRACE(what);
        // OpenCV's decoder told to turn the picture as its orientation tag asks.
        cv::Mat expected = cv::imdecode(bytes, cv::IMREAD_COLOR);
        cv::cvtColor(expected, expected, cv::COLOR_BGR2RGB);
        const cv::Mat rgb = decode_rgb_image(bytes);
        ASSERT_EQ(rgb.size(), expected.size());
        EXPECT_EQ(cv::norm(rgb, expected, cv::NORM_INF), 0);
    }
}

TEST(ReadImage, OrientationTagTurnsThePicture)
{
    // Stored 16 x 8 with a tag asking for a quarter turn clockwise.
    cv::Mat stored;
    cv::rotate(read_rgb_image(FIXTURES / "rotated.jpg"), stored, cv::ROTATE_90_COUNTERCLOCKWISE);
    expect_pattern(stored, 4, JPEG_TOLERANCE);
}

// Levels scaled, alpha laid on white once, transparent levels and hidden alpha honoured: what the
// picture shows, whichever decoder reads it.
TEST(ReadImage, PicturesComeBackAsTheyLookOnPaper)
{
    for (const auto& picture : plumvera::testing::pictures_shown_on_paper()) {
        SCOPED_TRACE(picture.name);
        const std::vector<std::uint8_t> bytes(picture.bytes.begin(), picture.bytes.end());
        const cv::Mat rgb = decode_rgb_image(bytes);
        ASSERT_EQ(rgb.size(), cv::Size(picture.width, picture.height));
        cv::Mat levels;
        cv::Mat(picture.gray_levels).reshape(1, picture.height).convertTo(levels, CV_8U);
        cv::Mat expected;
        cv::cvtColor(levels, expected, cv::COLOR_GRAY2RGB);
        EXPECT_LE(cv::norm(rgb, expected, cv::NORM_INF), picture.tolerance) << rgb;
        EXPECT_EQ(cv::norm(decode_gray_image(bytes), to_gray(rgb), cv::NORM_INF), 0);
    }
}

// The orientation tag turns a TIFF once, whether OpenCV's reader or the TIFF library's decodes
// it: the stored top-left pixel (black) and top-right one (level 136) land where each of the eight
// orientations puts them.
TEST(ReadImage, TiffOrientationTurnsThePictureOnEveryRoute)
{
    struct Case
    {
        int orientation;
        cv::Size shown;
        cv::Point top_left, top_right; // where the stored corners are shown
    };
    const Case cases[] = {
        { 1, { 4, 2 }, { 0, 0 }, { 3, 0 } },
        { 2, { 4, 2 }, { 3, 0 }, { 0, 0 } },
        { 3, { 4, 2 }, { 3, 1 }, { 0, 1 } },
        { 4, { 4, 2 }, { 0, 1 }, { 3, 1 } },
        { 5, { 2, 4 }, { 0, 0 }, { 0, 3 } },
        { 6, { 2, 4 }, { 1, 0 }, { 1, 3 } },
        { 7, { 2, 4 }, { 1, 3 }, { 1, 0 } },
        { 8, { 2, 4 }, { 0, 3 }, { 0, 0 } },
    };
    for (const int bits : { 8, 4 })
        for (const auto& c : cases) {
            SCOPED_TRACE("orientation " + std::to_string(c.orientation) + ", "
                + std::to_string(bits) + " bits");
            const std::string file = plumvera::testing::oriented_tiff(c.orientation, bits);
            const cv::Mat gray
                = decode_gray_image(std::vector<std::uint8_t>(file.begin(), file.end()));
            ASSERT_EQ(gray.size(), c.shown);
            cv::Mat expected(c.shown, CV_8UC1, cv::Scalar(255));
            expected.at<std::uint8_t>(c.top_left) = 0;
            expected.at<std::uint8_t>(c.top_right) = 136;
            EXPECT_EQ(cv::norm(gray, expected, cv::NORM_INF), 0) << gray;
        }
}

TEST(ReadImage, NamesWithAccentsOpen)
{
    TempDir folder;
    const auto file = folder.path() / std::filesystem::path(u8"signatura àçé ñ.png");
    std::filesystem::copy_file(FIXTURES / "rgb.png", file);
    expect_pattern(read_rgb_image(file), 1, 0);
}

TEST(ReadImage, UnreadableFilesRaiseAnErrorNamingTheFileAndTheCause)
{
    TempDir folder;
    const std::string png = read_text(FIXTURES / "rgb.png");
    const std::string jpeg = read_text(FIXTURES / "progressive.jpg");
    const std::string webp = read_text(FIXTURES / "rgb.webp");
    const std::string tiff = read_text(FIXTURES / "rgb.tif");
    const std::string bmp = read_text(FIXTURES / "rgb.bmp");
    struct Case
    {
        const char* name;
        std::string content;
        const char* cause;
    };
    const Case cases[] = {
        { .name = "empty.png", .content = "", .cause = "empty" },
        { .name = "notes.png",
            .content = "These are not the pixels you are looking for.\n",
            .cause = "not a supported picture" },
        { .name = "cut.png", .content = png.substr(0, png.size() / 2), .cause = "cut short" },
        { .name = "cut.jpg", .content = jpeg.substr(0, jpeg.size() - 40), .cause = "cut short" },
        { .name = "cut.webp",
            .content = webp.substr(0, webp.size() / 2),
            .cause = "not a readable image" },
        { .name = "cut.tif", .content = tiff.substr(0, 40), .cause = "damaged" },
        { .name = "cut.bmp", .content = bmp.substr(0, 30), .cause = "not a readable image" },
        { .name = "huge.bmp",
            .content = bmp_header_claiming(100000, 100000),
            .cause = "too large" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = folder / c.name;
        write_text(file, c.content);
        try {
            read_rgb_image(file);
            ADD_FAILURE() << "no error raised";
        } catch (const ImageError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(path_text(file)), std::string::npos) << message;
            EXPECT_NE(message.find(c.cause), std::string::npos) << message;
            EXPECT_GT(e.reason().size(), 5u);
        }
    }
}

TEST(ReadImage, MissingFileAndFolderAreRefused)
{
    TempDir folder;
    EXPECT_THROW(read_rgb_image(folder / "absent.png"), ImageError);
    EXPECT_THROW(read_rgb_image(folder.path()), ImageError);
}

TEST(TruncatedJpeg, OnlyStreamsThatStopBeforeTheirEndMarker)
{
    const std::string whole = read_text(FIXTURES / "progressive.jpg");
    // Such files decode "successfully" to gray.
    const auto is_truncated_jpeg = [](const std::vector<std::uint8_t>& bytes) {
        const auto layout = jpeg_layout(bytes);
        return layout && !layout->complete;
    };
    const auto bytes = [](const std::string& text) {
        return std::vector<std::uint8_t>(text.begin(), text.end());
    };
    EXPECT_FALSE(is_truncated_jpeg(bytes(whole)));
    EXPECT_FALSE(is_truncated_jpeg(bytes(whole + "trailing bytes after the end marker")));
    EXPECT_FALSE(is_truncated_jpeg(bytes(read_text(FIXTURES / "rotated.jpg"))));
    EXPECT_FALSE(is_truncated_jpeg(bytes(read_text(FIXTURES / "rgb.png"))));
    for (std::size_t keep : { std::size_t(2), std::size_t(20), whole.size() / 2, whole.size() - 1 })
        EXPECT_TRUE(is_truncated_jpeg(bytes(whole.substr(0, keep)))) << keep;
}

// The size each fixture's header declares is the size it decodes to, without decoding.
TEST(ImageHeader, DeclaresTheSizeThePictureDecodesTo)
{
    const auto bytes = [](const std::string& text) {
        return std::vector<std::uint8_t>(text.begin(), text.end());
    };
    for (const char* name :
        { "rgb.png", "gray.png", "palette.png", "rgb16.png", "rgb.jpg", "progressive.jpg",
            "cmyk.jpg", "rgb.bmp", "rgb.tif", "gray16.tif", "rgb.webp", "rgba.webp" }) {
        SCOPED_TRACE(name);
        const auto content = bytes(read_text(FIXTURES / name));
        const auto size = declared_size(content);
        ASSERT_TRUE(size.has_value());
        EXPECT_EQ(*size, read_rgb_image(FIXTURES / name).size());
    }
    // A lossy WebP and a PPM, made here.
    TempDir folder;
    const cv::Mat picture(37, 53, CV_8UC3, cv::Scalar(10, 120, 230));
    for (const char* name : { "lossy.webp", "picture.ppm", "picture.pgm" }) {
        SCOPED_TRACE(name);
        const bool gray = std::string(name).ends_with(".pgm");
        cv::Mat written = picture;
        if (gray)
            cv::cvtColor(picture, written, cv::COLOR_BGR2GRAY);
        ASSERT_TRUE(
            cv::imwrite((folder / name).string(), written, { cv::IMWRITE_WEBP_QUALITY, 80 }));
        EXPECT_EQ(declared_size(bytes(read_text(folder / name))), cv::Size(53, 37));
    }
    EXPECT_FALSE(declared_size(bytes("GIF89a not a format the reader checks")).has_value());
    EXPECT_FALSE(declared_size(bytes("\x89PNG\r\n")).has_value());
}

TEST(ImageHeader, CountsTheScansOfAJpegStream)
{
    const std::string progressive = read_text(FIXTURES / "progressive.jpg");
    const auto layout = [](const std::string& text) {
        return jpeg_layout(std::vector<std::uint8_t>(text.begin(), text.end()));
    };
    const auto baseline = layout(read_text(FIXTURES / "rgb.jpg"));
    ASSERT_TRUE(baseline.has_value());
    EXPECT_EQ(baseline->scans, 1);
    const auto whole = layout(progressive);
    ASSERT_TRUE(whole.has_value());
    EXPECT_GT(whole->scans, 1);
    const auto bomb = layout(plumvera::testing::jpeg_with_scans(progressive, 500));
    ASSERT_TRUE(bomb.has_value());
    EXPECT_EQ(bomb->scans, whole->scans + 500);
    EXPECT_TRUE(bomb->complete);
    EXPECT_FALSE(layout(read_text(FIXTURES / "rgb.png")).has_value());
}

// Every hostile file is refused from what it declares, or as soon as its data fails, on the colour
// route and on the gray one alike.
TEST(HostileFiles, RefusedWithTheirReasonOnEveryRoute)
{
    TempDir folder;
    for (const auto& hostile : plumvera::testing::hostile_files(FIXTURES)) {
        SCOPED_TRACE(hostile.name);
        const auto file = folder / hostile.name;
        write_text(file, hostile.bytes);
        for (const auto read : { read_rgb_image, read_gray_image }) {
            try {
                read(file);
                ADD_FAILURE() << "opened";
            } catch (const ImageError& e) {
                EXPECT_NE(std::string(e.what()).find(hostile.refusal), std::string::npos)
                    << e.what();
            }
        }
    }
}

TEST(UnusualFiles, OpenAtTheirSize)
{
    TempDir folder;
    for (const auto& unusual : plumvera::testing::unusual_files(FIXTURES)) {
        SCOPED_TRACE(unusual.name);
        const auto file = folder / unusual.name;
        write_text(file, unusual.bytes);
        EXPECT_EQ(read_rgb_image(file).size(), cv::Size(unusual.width, unusual.height));
        EXPECT_EQ(read_gray_image(file).size(), cv::Size(unusual.width, unusual.height));
    }
    // The blank fax page and the lossless stream without its chunk header come out white.
    for (const char* white : { "fax.tif", "headerless.webp" }) {
        SCOPED_TRACE(white);
        EXPECT_EQ(cv::countNonZero(read_gray_image(folder / white) != 255), 0);
    }
    // Each tile lands where it belongs, with its own level.
    const cv::Mat tiled = read_gray_image(folder / "tiled.tif");
    EXPECT_EQ(tiled.at<std::uint8_t>(0, 0), 0);
    EXPECT_EQ(tiled.at<std::uint8_t>(0, 20), 60);
    EXPECT_EQ(tiled.at<std::uint8_t>(20, 0), 120);
    EXPECT_EQ(tiled.at<std::uint8_t>(31, 31), 180);
}

// The hostile files, made once for every test that looks one up.
const plumvera::testing::HostileFile& hostile(const std::string& name)
{
    static const auto files = plumvera::testing::hostile_files(FIXTURES);
    for (const auto& file : files)
        if (file.name == name)
            return file;
    throw std::runtime_error("no hostile file " + name);
}

std::vector<std::uint8_t> bytes_of(const std::string& text)
{
    return { text.begin(), text.end() };
}

// The checks read each file as its decoder would: a WebP stream with no chunk header, a fax
// page's strip without the zeros padded inside or after it, a JPEG's scans by the blocks they
// pass over and their own bytes, whatever pads the file around them.
TEST(ImageHeader, ReadsWhatTheDecoderReadsWhateverPadsTheFile)
{
    EXPECT_EQ(declared_size(bytes_of(hostile("headerless.webp").bytes)), cv::Size(16384, 16384));
    EXPECT_TRUE(webp_is_lossless(bytes_of(hostile("headerless.webp").bytes)));
    for (const char* fax : { "fax-padded.tif", "fax-after.tif" }) {
        SCOPED_TRACE(fax);
        const DeclaredPicture content = declared_tiff(bytes_of(hostile(fax).bytes));
        ASSERT_TRUE(content.picture_bytes.has_value());
        // 20000 rows of a bit each and the end of the page, not the 16 KB of zeros.
        EXPECT_EQ(*content.picture_bytes, 20000 / 8 + 3);
        EXPECT_EQ(content.decoding_bytes_per_pixel, 1); // one sample of one bit
    }
    const auto scans = jpeg_layout(bytes_of(hostile("arithmetic-scans.jpg").bytes));
    ASSERT_TRUE(scans.has_value());
    constexpr long long BLOCKS = 4 * 1250 * 1250; // four components of 10000 x 10000
    EXPECT_EQ(scans->frame_blocks, BLOCKS);
    EXPECT_EQ(scans->block_visits, 100 * BLOCKS);
    EXPECT_EQ(scans->scan_bytes, 100 * 14); // headers alone, whatever the 100 KB of padding
    EXPECT_EQ(declared_png(bytes_of(hostile("rgba16.png").bytes)).picture_bytes, 1'100'000u);
}

// Each refusal is of its own kind, which the window words: samples no decoder takes are not a
// picture it supports, a picture whose decoding would take gigabytes or is wider than the PNG
// library takes is too large, a bomb is damaged.
TEST(HostileFiles, RefusedAsTheirKindOfProblem)
{
    const std::pair<const char*, ImageProblem> cases[] = {
        { "int32.tif", ImageProblem::not_a_picture },
        { "float64.tif", ImageProblem::not_a_picture },
        { "float-rgba.tif", ImageProblem::too_large },
        { "rgba16.png", ImageProblem::too_large },
        { "wide.png", ImageProblem::too_large },
        { "headerless.webp", ImageProblem::damaged },
        { "fax-padded.tif", ImageProblem::damaged },
        { "arithmetic-scans.jpg", ImageProblem::damaged },
    };
    for (const auto& [name, problem] : cases) {
        SCOPED_TRACE(name);
        try {
            decode_gray_image(bytes_of(hostile(name).bytes));
            ADD_FAILURE() << "opened";
        } catch (const ImageError& e) {
            EXPECT_EQ(e.problem(), problem) << e.what();
        }
    }
    // A gray TIFF of 64-bit floating point is one the decoder takes.
    cv::Mat levels(8, 8, CV_64FC1, cv::Scalar(1.0));
    levels(cv::Rect(0, 0, 4, 4)).setTo(0.0);
    std::vector<std::uint8_t> tiff;
    ASSERT_TRUE(cv::imencode(".tif", levels, tiff));
    const cv::Mat gray = decode_gray_image(tiff);
    EXPECT_EQ(gray.at<std::uint8_t>(0, 0), 0);
    EXPECT_EQ(gray.at<std::uint8_t>(7, 7), 255);
}

// A PNG's text and other ancillary chunks are dropped before decoding, its transparency kept: a
// thousand compressed text chunks cost nothing, and the pixels are those of the file without
// them.
TEST(PngChunks, AncillaryOnesAreDroppedBeforeDecodingButTheTransparency)
{
    const std::string plain = read_text(FIXTURES / "palette_alpha.png");
    constexpr std::size_t AFTER_HEADER = 8 + 25;
    std::string with_text = plain;
    with_text.insert(AFTER_HEADER,
        plumvera::testing::png_chunk("tEXt", std::string("Title\0signature", 15))
            + plumvera::testing::png_chunk("iTXt", std::string("XML\0\0\0\0\0<x/>", 13)));
    const auto kept = png_without_ancillary_chunks(bytes_of(with_text));
    ASSERT_TRUE(kept.has_value());
    const std::string kept_text(kept->begin(), kept->end());
    EXPECT_EQ(kept_text.find("tEXt"), std::string::npos);
    EXPECT_EQ(kept_text.find("iTXt"), std::string::npos);
    EXPECT_NE(kept_text.find("tRNS"), std::string::npos);
    EXPECT_NE(kept_text.find("IDAT"), std::string::npos);
    EXPECT_EQ(cv::norm(decode_rgb_image(bytes_of(with_text)), decode_rgb_image(bytes_of(plain)),
                  cv::NORM_INF),
        0);
    // Nothing to drop, nothing copied.
    EXPECT_FALSE(png_without_ancillary_chunks(bytes_of(kept_text)).has_value());
}

// A gray picture is read as one gray picture, turned as its tag asks, exactly the gray of its
// colour reading: 16-bit levels by their high byte, as OpenCV's colour decoding takes them.
TEST(ReadImage, GrayPicturesAreReadGrayAsTheirColoursWouldGiveThem)
{
    cv::Mat deep(3, 5, CV_16UC1);
    const std::uint16_t levels[] = { 0x0000, 0x00FF, 0x7F80, 0x80FF, 0xFFFF };
    for (int y = 0; y < deep.rows; ++y)
        for (int x = 0; x < deep.cols; ++x)
            deep.at<std::uint16_t>(y, x) = levels[(x + y) % 5];
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(cv::imencode(".png", deep, png));
    std::vector<std::uint8_t> tiff;
    ASSERT_TRUE(cv::imencode(".tif", deep, tiff));
    for (const auto* file : { &png, &tiff }) {
        const cv::Mat gray = decode_gray_image(*file);
        ASSERT_EQ(gray.type(), CV_8UC1);
        EXPECT_EQ(cv::norm(gray, to_gray(decode_rgb_image(*file)), cv::NORM_INF), 0);
        EXPECT_EQ(gray.at<std::uint8_t>(0, 3), 0x80);
    }
    // Floating point from 0 to 1, out-of-range levels held to it.
    cv::Mat floating(2, 3, CV_32FC1);
    const float shades[] = { 0.0F, 0.25F, 0.5F, 1.0F, -1.0F, 2.0F };
    std::copy(std::begin(shades), std::end(shades), floating.ptr<float>());
    std::vector<std::uint8_t> float_tiff;
    ASSERT_TRUE(cv::imencode(".tif", floating, float_tiff));
    const cv::Mat gray = decode_gray_image(float_tiff);
    EXPECT_EQ(cv::norm(gray, to_gray(decode_rgb_image(float_tiff)), cv::NORM_INF), 0);
    const std::uint8_t expected[] = { 0, 64, 128, 255, 0, 255 };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(gray.ptr<std::uint8_t>()[i], expected[i]) << i;
}

// The bomb rule's limits leave real pictures a wide margin: a grainy blank scan, a signature on a
// clean page in black and white, a phone photo, each written by OpenCV's encoders at their most
// compact settings, here at a quarter of their size (a blank scan codes as compactly at any size,
// a page with its signature a little less so). The figures at full size, a 600 dpi page of 35
// megapixels, come from build/bench/plumvera_measure_bomb_margins.
TEST(DecompressionBombRule, RealPicturesStayWellBelowTheirFormatsLimit)
{
    constexpr double QUARTER = 0.25;
    constexpr double LEAST_MARGIN = 4;
    std::set<PictureFormat> checked;
    for (const auto& file : plumvera::testing::compact_files(QUARTER)) {
        SCOPED_TRACE(file.picture + ", " + file.encoding);
        const auto format = picture_format(file.bytes);
        ASSERT_TRUE(format.has_value());
        checked.insert(*format);
        const double pixels_per_byte
            = static_cast<double>(file.pixels) / static_cast<double>(file.bytes.size());
        EXPECT_LT(pixels_per_byte * LEAST_MARGIN, format_rules(*format).most_pixels_per_byte);
        // A JPEG's scans pass over its blocks far fewer times than their bytes allow.
        if (*format == PictureFormat::jpeg) {
            const auto jpeg = jpeg_layout(file.bytes);
            ASSERT_TRUE(jpeg.has_value());
            const double visits_per_byte
                = static_cast<double>(jpeg->block_visits) / static_cast<double>(jpeg->scan_bytes);
            EXPECT_LT(visits_per_byte * LEAST_MARGIN,
                static_cast<double>(plumvera::MOST_JPEG_BLOCK_VISITS_PER_BYTE));
        }
    }
    EXPECT_EQ(checked,
        (std::set { PictureFormat::png, PictureFormat::jpeg, PictureFormat::webp,
            PictureFormat::tiff, PictureFormat::bmp, PictureFormat::pnm }));
}

} // namespace

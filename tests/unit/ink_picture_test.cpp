// The transparent picture of a trace: its polygons drawn as a viewer draws the document's path,
// written as a PNG that states its density and carries the program's mark.
#include "document/ink_raster.h"

#include "document/svg_document.h"
#include "files/ink_png.h"
#include "files/safe_write.h"
#include "trace/trace.h"

#include "file_util.h"
#include "handwriting.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace plumvera;

namespace {

// A pixel may differ from a viewer's where the edge crosses it at about half its area: at most
// this share of the picture's pixels, when the alpha is cut at 128.
constexpr double MOST_PIXELS_CUT_OTHERWISE = 0.005;
constexpr int ALPHA_CUT = 128;

std::string as_text(const std::vector<std::uint8_t>& bytes)
{
    return { reinterpret_cast<const char*>(bytes.data()), bytes.size() };
}

cv::Mat decoded(const std::vector<std::uint8_t>& png)
{
    return cv::imdecode(png, cv::IMREAD_UNCHANGED);
}

} // namespace

// Exact where it can be told by hand: whole pixels, half pixels, an even-odd hole, and the
// viewBox kept in proportion and centred in an output of other proportions.
TEST(InkRaster, CoversEachPixelByTheShareOfItTheInkFills)
{
    struct Case
    {
        const char* name;
        std::vector<std::vector<cv::Point>> polygons;
        cv::Size area;
        OutputSize shown;
        cv::Rect filled; // the pixels wholly covered; the others are clear unless listed
        cv::Rect hole = {}; // clear within the filled ones
        std::vector<std::pair<cv::Point, int>> partly = {};
    };
    const Case cases[] = {
        { .name = "a square, doubled",
            .polygons = { { { 1, 1 }, { 3, 1 }, { 3, 3 }, { 1, 3 } } },
            .area = { 4, 4 },
            .shown = { 8, 8 },
            .filled = { 2, 2, 4, 4 } },
        { .name = "a square and its hole, both drawn the same way round",
            .polygons = { { { 0, 0 }, { 6, 0 }, { 6, 6 }, { 0, 6 } },
                { { 2, 2 }, { 4, 2 }, { 4, 4 }, { 2, 4 } } },
            .area = { 6, 6 },
            .shown = { 6, 6 },
            .filled = { 0, 0, 6, 6 },
            .hole = { 2, 2, 2, 2 } },
        { .name = "half a pixel at each side",
            .polygons = { { { 1, 0 }, { 3, 0 }, { 3, 2 }, { 1, 2 } } },
            .area = { 4, 2 },
            .shown = { 2, 1 },
            .filled = { 0, 0, 0, 0 },
            .partly = { { { 0, 0 }, 128 }, { { 1, 0 }, 128 } } },
        { .name = "wider than the area: kept in proportion and centred",
            .polygons = { { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } } },
            .area = { 10, 10 },
            .shown = { 20, 10 },
            .filled = { 5, 0, 10, 10 } },
        { .name = "a diagonal halves the pixels it crosses",
            .polygons = { { { 0, 0 }, { 4, 0 }, { 0, 4 } } },
            .area = { 4, 4 },
            .shown = { 4, 4 },
            .filled = { 0, 0, 1, 1 },
            .partly = { { { 3, 0 }, 128 }, { { 0, 3 }, 128 }, { { 1, 2 }, 128 }, { { 2, 1 }, 128 },
                { { 1, 0 }, 255 }, { { 2, 0 }, 255 }, { { 0, 1 }, 255 }, { { 1, 1 }, 255 },
                { { 0, 2 }, 255 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const cv::Mat coverage = ink_coverage(c.polygons, c.area, c.shown);
        ASSERT_EQ(coverage.size(), cv::Size(c.shown.width, c.shown.height));
        cv::Mat expected(coverage.size(), CV_8UC1, cv::Scalar(0));
        expected(c.filled).setTo(255);
        expected(c.hole).setTo(0);
        for (const auto& [pixel, level] : c.partly)
            expected.at<std::uint8_t>(pixel) = static_cast<std::uint8_t>(level);
        cv::Mat difference;
        cv::absdiff(coverage, expected, difference);
        // A partly covered pixel is measured on sample lines: within 1/32 of its share.
        EXPECT_LE(cv::norm(difference, cv::NORM_INF), 8) << coverage;
        // Whole pixels and clear ones are exact.
        for (int y = 0; y < coverage.rows; ++y) {
            for (int x = 0; x < coverage.cols; ++x) {
                const int level = expected.at<std::uint8_t>(y, x);
                if (level == 0 || level == 255) {
                    EXPECT_EQ(coverage.at<std::uint8_t>(y, x), level) << x << "," << y;
                }
            }
        }
    }
}

TEST(InkRaster, RefusesWhatItCannotDraw)
{
    const std::vector<std::vector<cv::Point>> triangle = { { { 0, 0 }, { 1, 0 }, { 1, 1 } } };
    // A size typed by mistake is refused before any memory is taken.
    EXPECT_THROW(ink_coverage(triangle, { 2, 2 }, { 100'000, 100'000 }), InkPictureTooLarge);
    EXPECT_THROW(ink_coverage({}, { 2, 2 }, { 0, 5 }), InkPictureTooLarge);
    EXPECT_TRUE(ink_picture_size_allowed({ 10'000, 10'000 }));
    EXPECT_FALSE(ink_picture_size_allowed({ 10'001, 10'000 }));
    // No ink: a clear picture of the size asked for.
    const cv::Mat clear = ink_coverage({}, { 3, 2 }, { 30, 20 });
    EXPECT_EQ(clear.size(), cv::Size(30, 20));
    EXPECT_EQ(cv::countNonZero(clear), 0);
}

// The PNG is black ink whose alpha is the coverage, at 96 pixels per inch, and marked as ours;
// photos, documents and other programs' PNGs are not taken for it.
TEST(InkPng, HoldsTheCoverageAsAlphaAndIsKnownAgainByItsMark)
{
    const cv::Mat coverage
        = ink_coverage({ { { 1, 1 }, { 7, 1 }, { 4, 7 } } }, { 8, 8 }, { 40, 40 });
    const std::vector<std::uint8_t> png = encode_ink_png(coverage);
    const cv::Mat read = decoded(png);
    ASSERT_EQ(read.type(), CV_8UC4);
    std::vector<cv::Mat> channels;
    cv::split(read, channels);
    EXPECT_EQ(cv::norm(channels[3], coverage, cv::NORM_INF), 0);
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_EQ(cv::countNonZero(channels[channel]), 0);

    const std::string bytes = as_text(png);
    const std::string density { "pHYs\0\0\x0e\xc4\0\0\x0e\xc4\x01", 13 };
    EXPECT_NE(bytes.find(density), std::string::npos) << "3780 pixels per metre both ways";
    EXPECT_EQ(INK_PNG_PIXELS_PER_METRE, 3780u);

    std::vector<std::uint8_t> photo_png;
    cv::imencode(".png", cv::Mat(20, 20, CV_8UC3, cv::Scalar(90, 120, 200)), photo_png);
    struct Case
    {
        const char* name;
        std::string first_bytes;
        bool ours;
    };
    const Case cases[] = {
        { "our PNG", bytes, true },
        { "its first 100 bytes", bytes.substr(0, 100), true },
        { "cut within the mark", bytes.substr(0, 60), false },
        { "a photo's PNG", as_text(photo_png), false },
        { "an SVG document", "<svg width=\"1\" height=\"1\"/>", false },
        { "nothing", "", false },
        { "the mark's words in a text file", "Software\0Plumvera", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_png_this_program_wrote(c.first_bytes), c.ours);
    }
}

// A PNG output over an existing file: only an empty file or one of our PNGs is replaced.
TEST(InkPng, ReplacesOnlyAnEmptyFileOrItsOwnPicture)
{
    const plumvera::testing::TempDir folder;
    std::vector<std::uint8_t> photo_png;
    cv::imencode(".png", cv::Mat(20, 20, CV_8UC3, cv::Scalar(90, 120, 200)), photo_png);
    plumvera::testing::write_text(folder / "foto.png", as_text(photo_png));
    plumvera::testing::write_text(
        folder / "firma.png", as_text(encode_ink_png(cv::Mat(3, 3, CV_8UC1))));
    plumvera::testing::write_text(folder / "buit.png", "");
    plumvera::testing::write_text(folder / "document.png", "<svg/>");
    EXPECT_THROW(refuse_ink_png_over_other_file(folder / "foto.png"), WriteError);
    EXPECT_THROW(refuse_ink_png_over_other_file(folder / "document.png"), WriteError);
    EXPECT_NO_THROW(refuse_ink_png_over_other_file(folder / "firma.png"));
    EXPECT_NO_THROW(refuse_ink_png_over_other_file(folder / "buit.png"));
    EXPECT_NO_THROW(refuse_ink_png_over_other_file(folder / "nou.png"));
    try {
        refuse_ink_png_over_other_file(folder / "foto.png");
    } catch (const WriteError& error) {
        EXPECT_EQ(error.problem(), WriteProblem::not_our_picture);
        EXPECT_NE(std::string(error.what()).find("foto.png"), std::string::npos);
    }
}

// The picture agrees with a viewer's rendering of the SVG document at the same size: rsvg-convert,
// as document programs and browsers draw SVG, on traced handwriting at the traced size, enlarged,
// reduced, and in an output of other proportions.
TEST(InkRaster, AgreesWithAViewersRenderingOfTheDocument)
{
#ifdef _WIN32
    GTEST_SKIP() << "rsvg-convert is a Linux program";
#else
    ASSERT_EQ(std::system("rsvg-convert --version > /dev/null 2>&1"), 0)
        << "rsvg-convert (Debian's librsvg2-bin) is needed";
    const plumvera::testing::TempDir folder;
    for (const int stroke : { 2, 4, 8 }) {
        for (const double scale : { 1.0, 2.5 }) {
            const TraceResult traced = trace(plumvera::testing::handwriting(stroke, scale));
            const cv::Size area = traced.bitmap.size();
            const OutputSize sizes[] = {
                { area.width, area.height },
                { area.width * 3, area.height * 3 },
                { area.width / 2, area.height / 2 },
                { area.width, area.height * 2 },
            };
            for (const OutputSize& size : sizes) {
                SCOPED_TRACE("stroke " + std::to_string(stroke) + ", scale " + std::to_string(scale)
                    + ", " + std::to_string(size.width) + " x " + std::to_string(size.height));
                const auto svg = folder / "firma.svg";
                const auto rendered = folder / "rsvg.png";
                plumvera::testing::write_text(svg, svg_document(traced.polygons, area, size));
                const std::string command = "rsvg-convert -w " + std::to_string(size.width) + " -h "
                    + std::to_string(size.height) + " -o '" + rendered.string() + "' '"
                    + svg.string() + "'";
                ASSERT_EQ(std::system(command.c_str()), 0) << command;
                const cv::Mat viewer = cv::imread(rendered.string(), cv::IMREAD_UNCHANGED);
                ASSERT_EQ(viewer.type(), CV_8UC4);
                std::vector<cv::Mat> viewer_channels;
                cv::split(viewer, viewer_channels);
                const cv::Mat& viewer_alpha = viewer_channels[3];

                const cv::Mat ours
                    = decoded(encode_ink_png(ink_coverage(traced.polygons, area, size)));
                ASSERT_EQ(ours.size(), viewer.size());
                std::vector<cv::Mat> channels;
                cv::split(ours, channels);
                const cv::Mat& alpha = channels[3];

                const cv::Mat cut_otherwise = (alpha >= ALPHA_CUT) != (viewer_alpha >= ALPHA_CUT);
                const double share = cv::countNonZero(cut_otherwise) / double(alpha.total());
                EXPECT_LE(share, MOST_PIXELS_CUT_OTHERWISE);
                std::printf("stroke %d, scale %.1f, %d x %d: %.4f %% of the pixels cut otherwise\n",
                    stroke, scale, size.width, size.height, 100 * share);
                // Where they differ, it is along the edges: within a pixel of the viewer's ink.
                cv::Mat near_viewer_ink;
                cv::dilate(viewer_alpha > 0, near_viewer_ink, cv::Mat::ones(3, 3, CV_8UC1));
                EXPECT_EQ(cv::countNonZero((alpha > 0) & ~near_viewer_ink), 0)
                    << "ink more than a pixel from the viewer's";
                cv::Mat near_ours;
                cv::dilate(alpha > 0, near_ours, cv::Mat::ones(3, 3, CV_8UC1));
                EXPECT_EQ(cv::countNonZero((viewer_alpha > 0) & ~near_ours), 0)
                    << "the viewer's ink more than a pixel from ours";
                // Black ink, and the paper transparent.
                for (int channel = 0; channel < 3; ++channel)
                    EXPECT_EQ(cv::countNonZero(channels[channel]), 0);
                EXPECT_GT(cv::countNonZero(alpha == 0), alpha.total() / 2);
            }
        }
    }
#endif
}

// Files users really open: tiny, extreme proportions, unusual pixel layouts, lying headers.
#include "document/svg_document.h"
#include "files/image_file.h"
#include "tone/tone_proposal.h"
#include "tone/working_image.h"
#include "trace/trace.h"

#include "file_util.h"
#include "hostile_files.h"
#include "rgb_road.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <string>

using namespace plumvera;
using plumvera::testing::read_text;
using plumvera::testing::TempDir;
using plumvera::testing::write_text;

namespace {

const std::filesystem::path FIXTURES = PLUMVERA_FIXTURES;

// The whole road of the window and the batch command for one file.
std::string trace_file(const std::filesystem::path& file)
{
    const ToneSource source = make_tone_source(read_rgb_image(file));
    const ToneOffsets offsets = propose_offsets(source);
    const TraceResult traced = trace(working_image(source, offsets.brightness, offsets.contrast));
    return svg_document(traced.polygons, traced.bitmap.size(), { 1000, 400 });
}

std::string viewbox(int width, int height)
{
    return "viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height) + "\"";
}

TEST(OddFiles, OpenAndTrace)
{
    TempDir folder;
    cv::imwrite((folder / "dot.png").string(), cv::Mat(1, 1, CV_8UC1, cv::Scalar(0)));
    cv::Mat strip(1, 10000, CV_8UC3, cv::Scalar(250, 250, 250));
    strip.colRange(4000, 6000).setTo(cv::Scalar(0, 0, 0));
    cv::imwrite((folder / "strip.png").string(), strip);
    cv::imwrite((folder / "column.png").string(), cv::Mat(10000, 1, CV_8UC1, cv::Scalar(30)));

    struct Case
    {
        std::filesystem::path file;
        int width, height;
    };
    const Case cases[] = {
        { .file = folder / "dot.png", .width = 1, .height = 1 },
        { .file = folder / "strip.png", .width = 10000, .height = 1 },
        { .file = folder / "column.png", .width = 1, .height = 10000 },
        { .file = FIXTURES / "gray16.tif", .width = 4, .height = 2 },
        { .file = FIXTURES / "palette_alpha.png", .width = 4, .height = 2 },
        { .file = FIXTURES / "progressive.jpg", .width = 16, .height = 8 },
        { .file = FIXTURES / "png_named.jpg", .width = 4, .height = 2 },
        { .file = FIXTURES / "cmyk.jpg", .width = 16, .height = 8 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        const std::string document = trace_file(c.file);
        EXPECT_NE(document.find(viewbox(c.width, c.height)), std::string::npos) << document;
        EXPECT_EQ(document.rfind("<svg width=\"1000\" height=\"400\" ", 0), 0u);
    }
}

TEST(OddFiles, PaletteTransparencyKeepsTheOpaquePixels)
{
    const cv::Mat image = read_rgb_image(FIXTURES / "palette_alpha.png");
    ASSERT_EQ(image.size(), cv::Size(4, 2));
    EXPECT_EQ(image.at<cv::Vec3b>(0, 1), cv::Vec3b(0, 255, 0));
    EXPECT_EQ(image.at<cv::Vec3b>(1, 3), cv::Vec3b(250, 180, 20));
}

// A real JPEG whose frame header is rewritten to claim other dimensions.
std::string jpeg_claiming(const std::string& jpeg, int width, int height)
{
    std::string patched = jpeg;
    for (std::size_t at = 2; at + 9 < patched.size(); ++at) {
        const auto marker = static_cast<unsigned char>(patched[at + 1]);
        if (static_cast<unsigned char>(patched[at]) == 0xFF && (marker == 0xC0 || marker == 0xC2)) {
            patched[at + 5] = static_cast<char>(height >> 8);
            patched[at + 6] = static_cast<char>(height & 0xFF);
            patched[at + 7] = static_cast<char>(width >> 8);
            patched[at + 8] = static_cast<char>(width & 0xFF);
            return patched;
        }
    }
    ADD_FAILURE() << "no frame header";
    return patched;
}

TEST(OddFiles, HeadersClaimingHugeSizesAreRefusedClearly)
{
    TempDir folder;
    const std::string jpeg = read_text(FIXTURES / "progressive.jpg");
    write_text(folder / "huge.jpg", jpeg_claiming(jpeg, 65000, 65000));
    write_text(folder / "wide.jpg", jpeg_claiming(read_text(FIXTURES / "rgb.jpg"), 60000, 20000));
    // Few pixels, but one side longer than any decoder takes.
    write_text(folder / "line.png", plumvera::testing::png_header_claiming(2'000'000, 1));
    for (const char* name : { "huge.jpg", "wide.jpg", "line.png" }) {
        try {
            read_rgb_image(folder / name);
            ADD_FAILURE() << name << " opened";
        } catch (const ImageError& e) {
            EXPECT_NE(std::string(e.what()).find("too large"), std::string::npos) << e.what();
        }
    }
}

} // namespace

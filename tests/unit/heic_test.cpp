// HEIC photos, as the iPhone camera writes them: turned by the file's own transforms once, and
// held to the size and decompression-bomb limits before any pixel is decoded.
#include "files/image_file.h"

#include "picture_formats.h"

#include "gray_of_rgb.h"
#include "heic_writer.h"
#include "rgb_road.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <string>
#include <vector>

using namespace plumvera;
using plumvera::testing::to_gray;

namespace {

#ifdef PLUMVERA_READS_HEIC
// The fixture, made with libheif's encoder (tests/fixtures/make_fixtures.sh), opens wherever the
// build reads HEIC, the Windows build under Wine too: the 4 x 2 pattern, stored 2 x 4 with the
// file's rotation and an EXIF orientation asking for the same quarter turn, comes back upright,
// turned once, exactly.
TEST(HeicReader, TheRotatedFixtureOpensUpright)
{
    const std::filesystem::path file = std::filesystem::path(PLUMVERA_FIXTURES) / "rotated.heic";
    const cv::Vec3b pattern[2][4] = {
        { { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 }, { 255, 255, 255 } },
        { { 0, 0, 0 }, { 128, 128, 128 }, { 10, 200, 90 }, { 250, 180, 20 } },
    };
    const cv::Mat rgb = read_rgb_image(file);
    ASSERT_EQ(rgb.size(), cv::Size(4, 2));
    const cv::Mat gray = read_gray_image(file);
    ASSERT_EQ(gray.size(), cv::Size(4, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(rgb.at<cv::Vec3b>(y, x), pattern[y][x]) << x << "," << y;
            const cv::Mat one(1, 1, CV_8UC3, cv::Scalar(pattern[y][x]));
            EXPECT_EQ(gray.at<uchar>(y, x), to_gray(one).at<uchar>(0, 0)) << x << "," << y;
        }
}
#endif

#ifdef PLUMVERA_TEST_HEIC
using plumvera::testing::heic_of_upright;

// A picture that every turn and mirror changes: a gradient each way and a corner mark.
cv::Mat asymmetric_picture(int width, int height)
{
    cv::Mat rgb(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rgb.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uchar>(x * 255 / width),
                static_cast<uchar>(y * 255 / height), static_cast<uchar>((x * 7 + y * 13) % 256));
    cv::rectangle(rgb, cv::Rect(1, 1, 5, 3), cv::Scalar(0, 0, 0), cv::FILLED);
    return rgb;
}

void put_big_endian(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// The file with its primary picture claiming another size.
std::vector<std::uint8_t> claiming(std::vector<std::uint8_t> heic, int width, int height)
{
    const auto places = plumvera::testing::heic_size_places(heic);
    EXPECT_FALSE(places.empty());
    for (const std::size_t at : places) {
        put_big_endian(heic, at, static_cast<std::uint32_t>(width));
        put_big_endian(heic, at + 4, static_cast<std::uint32_t>(height));
    }
    return heic;
}

ImageProblem problem_decoding(const std::vector<std::uint8_t>& bytes, std::string& reason)
{
    try {
        (void)decode_rgb_image(bytes);
    } catch (const ImageError& error) {
        reason = error.reason();
        return error.problem();
    }
    reason.clear();
    return ImageProblem::other;
}

// Phones store the sensor's pixels and a transform to view them; the reader applies it once, and
// the EXIF orientation beside it (the same turn, as phones write both) is not applied again.
TEST(HeicReader, OpensUprightForEveryOrientationTurnedOnce)
{
    const cv::Mat upright = asymmetric_picture(40, 24);
    const cv::Mat upright_gray = to_gray(upright);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE("orientation " + std::to_string(orientation));
        const std::vector<std::uint8_t> heic = heic_of_upright(upright, orientation);
        EXPECT_EQ(picture_format(heic), PictureFormat::heif);
        const auto declared = declared_size(heic);
        ASSERT_TRUE(declared.has_value());
        EXPECT_EQ(declared->area(), upright.total());
        const cv::Mat rgb = decode_rgb_image(heic);
        ASSERT_EQ(rgb.size(), upright.size());
        EXPECT_EQ(cv::norm(rgb, upright, cv::NORM_INF), 0);
        const cv::Mat gray = decode_gray_image(heic);
        ASSERT_EQ(gray.size(), upright.size());
        EXPECT_EQ(cv::norm(gray, upright_gray, cv::NORM_INF), 0);
    }
}

// The size checked is the primary picture's, not a coded tile's: libheif wraps a picture in a
// grid of one larger tile for Apple's viewers, as iPhones write photos in grids of tiles.
TEST(HeicReader, DeclaresThePrimaryPicturesSizeInAGrid)
{
    const cv::Mat upright = asymmetric_picture(40, 24);
    const std::vector<std::uint8_t> heic = heic_of_upright(upright, 1, true);
    ASSERT_GE(plumvera::testing::heic_size_places(heic).size(), 2u); // the grid's and the tile's
    EXPECT_EQ(declared_size(heic), cv::Size(40, 24));
    EXPECT_EQ(cv::norm(decode_rgb_image(heic), upright, cv::NORM_INF), 0);
}

TEST(HeicReader, RefusesBeforeDecodingWhatNoPhotoIs)
{
    const std::vector<std::uint8_t> heic = heic_of_upright(asymmetric_picture(40, 24), 6);
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        ImageProblem problem;
        const char* reason;
    };
    std::vector<std::uint8_t> avif = heic;
    // The same container with the brands of AV1-coded pictures (AVIF): not a format that opens.
    for (const std::size_t at : { 8, 16, 20, 24 })
        if (at + 4 <= 28)
            std::copy_n("avif", 4, avif.begin() + static_cast<std::ptrdiff_t>(at));
    const std::vector<Case> cases = {
        { "over 400 megapixels", claiming(heic, 30000, 20000), ImageProblem::too_large,
            "over the limit of 400 megapixels" },
        { "a side too long", claiming(heic, 2'000'000, 2), ImageProblem::too_large,
            "a side over 1048576 pixels" },
        { "a bomb", claiming(heic, 20000, 20000), ImageProblem::damaged, "decompression bomb" },
        { "cut short", std::vector<std::uint8_t>(heic.begin(), heic.begin() + heic.size() / 2),
            ImageProblem::damaged, "damaged" },
        { "an AVIF", avif, ImageProblem::not_a_picture, "HEIC or HEIF files open" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string reason;
        EXPECT_EQ(problem_decoding(c.bytes, reason), c.problem) << reason;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
}

// Real photos stay far below the bound on pixels per byte; a lossless phone photo, here.
TEST(HeicReader, PhotosStayWellBelowTheBombLimit)
{
    const cv::Mat photo = asymmetric_picture(400, 300);
    const std::vector<std::uint8_t> heic = heic_of_upright(photo, 1);
    EXPECT_LT(static_cast<double>(photo.total()) / static_cast<double>(heic.size()) * 4,
        static_cast<double>(format_rules(PictureFormat::heif).most_pixels_per_byte));
}

#endif

} // namespace

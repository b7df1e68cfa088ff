// The reader's table of format rules against the build's table of formats, and the format readers
// on files whose last chunk ends at the file's very end.
#include "files/image_file.h"

#include "file_bytes.h"
#include "picture_formats.h"
#include "webp_header.h"

#include "rgb_road.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

using namespace plumvera;

namespace {

cv::Size read_rgb_image_size(const std::vector<std::uint8_t>& bytes)
{
    return decode_rgb_image(bytes).size();
}

// The formats the build's table names (cmake/PictureFormats.cmake, as this build keeps them: the
// names the open dialog and the refusals list) are those the reader's table opens, in its order.
TEST(PictureFormats, TheReadersTableListsTheBuildsFormats)
{
    std::vector<std::string> opened;
    for (const FormatRules& rules : picture_format_rules()) {
        if (!rules.opens)
            continue;
        for (const std::string_view name : rules.names)
            if (!name.empty())
                opened.emplace_back(name);
    }
    EXPECT_EQ(opened, picture_format_names());
#ifdef PLUMVERA_READS_HEIC
    EXPECT_TRUE(format_rules(PictureFormat::heif).opens);
#else
    EXPECT_FALSE(format_rules(PictureFormat::heif).opens);
#endif
}

// A file of each format answers to its own line's signature and to no other, so that the order of
// the lines never decides a format; its line reads the size it decodes to.
TEST(PictureFormats, EachFileAnswersToOneLineAlone)
{
    const std::filesystem::path fixtures = PLUMVERA_FIXTURES;
    struct Case
    {
        const char* file;
        PictureFormat format;
    };
    const Case cases[] = {
        { "rgb.png", PictureFormat::png },
        { "rgb.jpg", PictureFormat::jpeg },
        { "rgb.bmp", PictureFormat::bmp },
        { "rgb.tif", PictureFormat::tiff },
        { "rgb.webp", PictureFormat::webp },
        { "rotated.heic", PictureFormat::heif },
    };
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
    for (const Case& c : cases)
        files.emplace_back(c.file, read_file_bytes(fixtures / c.file));
    const std::string ppm = "P6\n4 2\n255\n" + std::string(4 * 2 * 3, '\x80');
    files.emplace_back("picture.ppm", std::vector<std::uint8_t>(ppm.begin(), ppm.end()));
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto& [name, bytes] = files[i];
        SCOPED_TRACE(name);
        const PictureFormat expected = i < std::size(cases) ? cases[i].format : PictureFormat::pnm;
        std::vector<PictureFormat> answering;
        for (const FormatRules& rules : picture_format_rules())
            if (rules.has_signature(bytes))
                answering.push_back(rules.format);
        EXPECT_EQ(answering, std::vector<PictureFormat> { expected });
        if (!format_rules(expected).opens)
            continue;
        const auto size = format_rules(expected).declared_size(bytes);
        ASSERT_TRUE(size.has_value());
        EXPECT_EQ(*size, read_rgb_image_size(bytes));
    }
}

std::vector<std::uint8_t> little_endian_32(std::uint32_t value)
{
    return { static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
        static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24) };
}

// An extended WebP of 10 x 10 pixels without alpha, whose last chunk is of odd length and ends
// at the file's end: its padding byte lies past the end, where the chunk walk must stop.
std::vector<std::uint8_t> webp_ending_in_odd_chunk(const std::string& last_type)
{
    std::vector<std::uint8_t> body = { 'W', 'E', 'B', 'P', 'V', 'P', '8', 'X' };
    const auto append = [&](const std::vector<std::uint8_t>& more) {
        body.insert(body.end(), more.begin(), more.end());
    };
    append(little_endian_32(10));
    append({ 0, 0, 0, 0, 9, 0, 0, 9, 0, 0 }); // no flag; width and height less one
    append({ last_type.begin(), last_type.end() });
    append(little_endian_32(1));
    append({ 'x' });
    std::vector<std::uint8_t> file = { 'R', 'I', 'F', 'F' };
    const auto length = little_endian_32(static_cast<std::uint32_t>(body.size()));
    file.insert(file.end(), length.begin(), length.end());
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

TEST(PictureFormats, WebpChunkWalksStopAtTheFilesEnd)
{
    struct Case
    {
        const char* last_chunk;
        bool lossless;
        bool alpha_unflagged;
        std::uint64_t picture_bytes;
    };
    const Case cases[] = {
        { "EXIF", false, false, 0 },
        { "ICCP", false, false, 0 },
        { "ALPH", false, true, 1 },
        { "VP8L", true, false, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last_chunk);
        const std::vector<std::uint8_t> file = webp_ending_in_odd_chunk(c.last_chunk);
        ASSERT_EQ(picture_format(file), PictureFormat::webp);
        EXPECT_EQ(declared_size(file), cv::Size(10, 10));
        EXPECT_EQ(webp_is_lossless(file), c.lossless);
        EXPECT_EQ(webp_alpha_unflagged(file), c.alpha_unflagged);
        EXPECT_EQ(webp_image_data_bytes(file), c.picture_bytes);
        // No picture a decoder could read: refused in words.
        EXPECT_THROW(decode_gray_image(file), ImageError);
    }
}

} // namespace

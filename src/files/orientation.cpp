// The orientation tag: read in the EXIF data each format keeps in its own place, then applied.
#include "orientation.h"

#include "byte_reading.h"

#include <opencv2/core.hpp>

#include <optional>
#include <string_view>

namespace plumvera {

using namespace std::string_view_literals;

namespace {

constexpr std::uint32_t ORIENTATION_TAG = 0x0112;
constexpr std::uint32_t SHORT_TYPE = 3;

std::uint32_t read_number(Bytes bytes, std::size_t at, int size, bool little)
{
    return little ? little_endian(bytes, at, size) : big_endian(bytes, at, size);
}

// The orientation entry of the first directory of the TIFF-structured EXIF block.
std::optional<int> orientation_in_tiff_data(Bytes tiff)
{
    const bool little = starts_with(tiff, "II*\0"sv);
    if (!little && !starts_with(tiff, "MM\0*"sv))
        return std::nullopt;
    if (tiff.size() < 8)
        return std::nullopt;
    const std::size_t directory = read_number(tiff, 4, 4, little);
    if (directory < 8 || directory + 2 > tiff.size())
        return std::nullopt;
    const std::size_t entries = read_number(tiff, directory, 2, little);
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t entry = directory + 2 + 12 * i;
        if (entry + 12 > tiff.size())
            return std::nullopt;
        if (read_number(tiff, entry, 2, little) != ORIENTATION_TAG)
            continue;
        // Only the form the standard gives, one SHORT; anything else is damage.
        if (read_number(tiff, entry + 2, 2, little) != SHORT_TYPE
            || read_number(tiff, entry + 4, 4, little) != 1)
            return std::nullopt;
        return static_cast<int>(read_number(tiff, entry + 8, 2, little));
    }
    return std::nullopt;
}

} // namespace

std::optional<int> orientation_in_exif(Bytes exif)
{
    // EXIF blocks begin with "Exif" and two zero bytes in JPEG; PNG and WebP writers differ on it.
    if (starts_with(exif, "Exif\0\0"sv))
        exif = exif.subspan(6);
    return orientation_in_tiff_data(exif);
}

cv::Mat upright(cv::Mat stored, int orientation)
{
    // Each case undoes what the tag says the camera did: 2 mirrored, 3 half a turn, 4 flipped,
    // 5 transposed, 6 a quarter turn clockwise to view, 7 transposed the other way, 8 a quarter
    // turn counter-clockwise to view.
    cv::Mat turned;
    switch (orientation) {
    case 2:
        cv::flip(stored, turned, 1);
        return turned;
    case 3:
        cv::flip(stored, turned, -1);
        return turned;
    case 4:
        cv::flip(stored, turned, 0);
        return turned;
    case 5:
        cv::transpose(stored, turned);
        return turned;
    case 6:
        cv::rotate(stored, turned, cv::ROTATE_90_CLOCKWISE);
        return turned;
    case 7:
        cv::transpose(stored, turned);
        cv::flip(turned, turned, -1);
        return turned;
    case 8:
        cv::rotate(stored, turned, cv::ROTATE_90_COUNTERCLOCKWISE);
        return turned;
    default:
        return stored;
    }
}

} // namespace plumvera

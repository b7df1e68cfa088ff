// The orientation tag: found in the EXIF data each format keeps in its own place, then applied.
#include "orientation.h"

#include "byte_reading.h"

#include <opencv2/core.hpp>

#include <optional>
#include <string_view>

namespace plumvera {

using namespace std::string_view_literals;

namespace {

constexpr int AS_STORED = 1;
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

// EXIF blocks begin with "Exif" and two zero bytes in JPEG; PNG and WebP writers differ on it.
std::optional<int> orientation_in_exif(Bytes exif)
{
    if (starts_with(exif, "Exif\0\0"sv))
        exif = exif.subspan(6);
    return orientation_in_tiff_data(exif);
}

// The first APP1 segment holding EXIF, before the picture's data begins.
std::optional<int> jpeg_orientation(Bytes bytes)
{
    constexpr std::uint8_t MARKER = 0xFF;
    constexpr std::uint8_t APP1 = 0xE1;
    constexpr std::uint8_t SOS = 0xDA;
    std::size_t at = 2;
    while (at + 4 <= bytes.size() && bytes[at] == MARKER) {
        const std::uint8_t code = bytes[at + 1];
        if (code == MARKER) {
            ++at; // a fill byte
            continue;
        }
        if (code == SOS)
            return std::nullopt;
        const std::size_t length = read_number(bytes, at + 2, 2, false);
        if (length < 2 || at + 2 + length > bytes.size())
            return std::nullopt;
        const Bytes segment = bytes.subspan(at + 4, length - 2);
        if (code == APP1 && starts_with(segment, "Exif\0\0"sv))
            return orientation_in_exif(segment);
        at += 2 + length;
    }
    return std::nullopt;
}

std::optional<int> png_orientation(Bytes bytes)
{
    std::size_t at = 8;
    while (at + 12 <= bytes.size()) {
        const std::size_t length = read_number(bytes, at, 4, false);
        if (length > bytes.size() - at - 12)
            return std::nullopt;
        if (starts_with(bytes, "eXIf"sv, at + 4))
            return orientation_in_exif(bytes.subspan(at + 8, length));
        if (starts_with(bytes, "IEND"sv, at + 4))
            return std::nullopt;
        at += 12 + length;
    }
    return std::nullopt;
}

std::optional<int> webp_orientation(Bytes bytes)
{
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::size_t length = read_number(bytes, at + 4, 4, true);
        if (length > bytes.size() - at - 8)
            return std::nullopt;
        if (starts_with(bytes, "EXIF"sv, at))
            return orientation_in_exif(bytes.subspan(at + 8, length));
        at += 8 + length + (length & 1); // chunks are padded to an even length
    }
    return std::nullopt;
}

} // namespace

int stored_orientation(Bytes bytes)
{
    std::optional<int> found;
    if (starts_with(bytes, "\xff\xd8\xff"sv))
        found = jpeg_orientation(bytes);
    else if (starts_with(bytes, "\x89PNG\r\n\x1a\n"sv))
        found = png_orientation(bytes);
    else if (starts_with(bytes, "RIFF"sv) && starts_with(bytes, "WEBP"sv, 8))
        found = webp_orientation(bytes);
    // A TIFF's tag is left to OpenCV's TIFF decoder, which already turns what it decodes.
    return found && *found >= 1 && *found <= 8 ? *found : AS_STORED;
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

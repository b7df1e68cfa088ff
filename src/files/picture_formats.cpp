#include "picture_formats.h"

#include "bmp_header.h"
#include "heif_header.h"
#include "jpeg_header.h"
#include "picture_extensions.h"
#include "png_header.h"
#include "pnm_header.h"
#include "tiff_header.h"
#include "webp_header.h"

#include <algorithm>
#include <iterator>

namespace plumvera {

namespace {

// A new format is a line here, its rules in a file of its own, and a line in the build's table.
constexpr FormatRules RULES[] = {
    { PictureFormat::png, { "PNG" }, true, is_png, png_size, declared_png, PNG_MOST_PIXELS_PER_BYTE,
        PNG_LONGEST_SIDE, png_orientation },
    { PictureFormat::jpeg, { "JPEG" }, true, is_jpeg, jpeg_size, declared_jpeg,
        JPEG_MOST_PIXELS_PER_BYTE, LONGEST_SIDE, jpeg_orientation },
    { PictureFormat::bmp, { "BMP" }, true, is_bmp, bmp_size, declared_bmp, BMP_MOST_PIXELS_PER_BYTE,
        LONGEST_SIDE, nullptr },
    // The TIFF decoder applies the file's orientation tag itself.
    { PictureFormat::tiff, { "TIFF" }, true, is_tiff, tiff_size, declared_tiff,
        TIFF_MOST_PIXELS_PER_BYTE, LONGEST_SIDE, nullptr },
    { PictureFormat::webp, { "WebP" }, true, is_webp, webp_size, declared_webp,
        WEBP_MOST_PIXELS_PER_BYTE, LONGEST_SIDE, webp_orientation },
    { PictureFormat::pnm, { "PNM" }, true, is_pnm, pnm_size, declared_pnm, PNM_MOST_PIXELS_PER_BYTE,
        LONGEST_SIDE, nullptr },
    // libheif applies the file's own turns; an EXIF orientation beside them is left alone, as
    // every viewer leaves it.
    { PictureFormat::heif, { "HEIC", "HEIF" }, HEIF_OPENS, is_heif, heif_declared_size,
        declared_heif, HEIF_MOST_PIXELS_PER_BYTE, LONGEST_SIDE, nullptr },
};

constexpr bool listed_in_order()
{
    for (std::size_t i = 0; i < std::size(RULES); ++i)
        if (static_cast<std::size_t>(RULES[i].format) != i)
            return false;
    return true;
}
static_assert(listed_in_order(), "the rules are listed in the order of PictureFormat");

} // namespace

std::span<const FormatRules> picture_format_rules()
{
    return RULES;
}

const FormatRules& format_rules(PictureFormat format)
{
    return RULES[static_cast<std::size_t>(format)];
}

std::optional<PictureFormat> picture_format(Bytes bytes)
{
    for (const FormatRules& rules : RULES)
        if (rules.opens && rules.has_signature(bytes))
            return rules.format;
    return std::nullopt;
}

std::optional<cv::Size> declared_size(Bytes bytes)
{
    const auto format = picture_format(bytes);
    if (!format)
        return std::nullopt;
    return format_rules(*format).declared_size(bytes);
}

int stored_orientation(Bytes bytes, PictureFormat format)
{
    constexpr int AS_STORED = 1;
    const FormatRules& rules = format_rules(format);
    const std::optional<int> found = rules.orientation ? rules.orientation(bytes) : std::nullopt;
    return found && *found >= 1 && *found <= 8 ? *found : AS_STORED;
}

} // namespace plumvera

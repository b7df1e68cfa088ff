// A HEIF file is a tree of boxes, each a size and a four-letter type. The primary picture's size
// is found in three of them inside "meta": "pitm" names the primary item, "ipma" lists the
// properties of each item by their places in "ipco", and the "ispe" among those holds the size.
#include "heif_header.h"

#include "byte_reading.h"
#include "picture_formats.h"

#include <array>
#include <string_view>
#include <vector>

namespace plumvera {

using namespace std::string_view_literals;

namespace {

constexpr std::size_t BOX_HEADER = 8;
constexpr std::size_t FULL_BOX_HEADER = BOX_HEADER + 4; // version and flags follow the type

struct Box
{
    std::string_view type;
    Bytes content; // after the header; a full box's version and flags included
};

// The boxes one after another in the bytes, until one runs past their end.
template <typename Visit> void for_each_box(Bytes bytes, Visit&& visit)
{
    std::size_t at = 0;
    while (bytes.size() - at >= BOX_HEADER) {
        std::uint64_t size = big_endian(bytes, at, 4);
        std::size_t header = BOX_HEADER;
        if (size == 1) { // a 64-bit size follows the type
            if (bytes.size() - at < BOX_HEADER + 8)
                return;
            size = (std::uint64_t { big_endian(bytes, at + 8, 4) } << 32)
                | big_endian(bytes, at + 12, 4);
            header += 8;
        } else if (size == 0) { // to the end
            size = bytes.size() - at;
        }
        if (size < header || size > bytes.size() - at)
            return;
        const std::string_view type(reinterpret_cast<const char*>(bytes.data() + at + 4), 4);
        if (!visit(
                Box { type, bytes.subspan(at + header, static_cast<std::size_t>(size) - header) }))
            return;
        at += static_cast<std::size_t>(size);
    }
}

std::optional<Box> child(Bytes bytes, std::string_view type)
{
    std::optional<Box> found;
    for_each_box(bytes, [&](const Box& box) {
        if (box.type == type)
            found = box;
        return !found;
    });
    return found;
}

std::optional<std::uint32_t> primary_item(Bytes meta)
{
    const auto pitm = child(meta, "pitm");
    if (!pitm || pitm->content.size() < 6)
        return std::nullopt;
    const bool wide = pitm->content[0] >= 1;
    if (wide && pitm->content.size() < 8)
        return std::nullopt;
    return big_endian(pitm->content, 4, wide ? 4 : 2);
}

// The places in "ipco" (from 1) of the item's properties, in the order "ipma" lists them.
std::vector<std::uint32_t> property_places(Bytes ipma, std::uint32_t item)
{
    std::vector<std::uint32_t> places;
    if (ipma.size() < 8)
        return places;
    const bool wide_items = ipma[0] >= 1;
    const bool wide_places = (ipma[3] & 1) != 0;
    const std::size_t item_size = wide_items ? 4 : 2;
    const std::size_t place_size = wide_places ? 2 : 1;
    const std::uint32_t entries = big_endian(ipma, 4, 4);
    std::size_t at = 8;
    for (std::uint32_t entry = 0; entry < entries; ++entry) {
        if (ipma.size() - at < item_size + 1)
            break;
        const std::uint32_t id = big_endian(ipma, at, static_cast<int>(item_size));
        const std::size_t count = ipma[at + item_size];
        at += item_size + 1;
        if ((ipma.size() - at) / place_size < count)
            break;
        if (id == item)
            for (std::size_t i = 0; i < count; ++i) {
                // The top bit marks a property the reader must understand.
                const std::uint32_t value
                    = big_endian(ipma, at + i * place_size, static_cast<int>(place_size));
                places.push_back(value & (wide_places ? 0x7FFFu : 0x7Fu));
            }
        at += count * place_size;
    }
    return places;
}

} // namespace

bool is_heif(Bytes bytes)
{
    if (!starts_with(bytes, "ftyp"sv, 4))
        return false;
    const std::size_t size = big_endian(bytes, 0, 4);
    if (size < 16 || size > bytes.size())
        return false;
    // The major brand, then the compatible ones (a minor version between).
    std::vector<std::string_view> brands { std::string_view(
        reinterpret_cast<const char*>(bytes.data() + 8), 4) };
    for (std::size_t at = 16; at + 4 <= size; at += 4)
        brands.emplace_back(reinterpret_cast<const char*>(bytes.data() + at), 4);
    constexpr std::array HEVC_CODED
        = { "heic"sv, "heix"sv, "heim"sv, "heis"sv, "hevc"sv, "hevx"sv };
    constexpr std::array AV1_CODED = { "avif"sv, "avis"sv };
    constexpr std::array GENERAL = { "mif1"sv, "msf1"sv, "heif"sv };
    const auto has = [&](const auto& kinds) {
        for (const std::string_view brand : brands)
            for (const std::string_view kind : kinds)
                if (brand == kind)
                    return true;
        return false;
    };
    if (has(HEVC_CODED))
        return true;
    if (has(AV1_CODED))
        return false;
    for (const std::string_view kind : GENERAL)
        if (brands.front() == kind)
            return true;
    return false;
}

std::optional<cv::Size> heif_declared_size(Bytes bytes)
{
    const auto meta = child(bytes, "meta");
    if (!meta || meta->content.size() < 4)
        return std::nullopt;
    const Bytes inside = meta->content.subspan(4);
    const auto item = primary_item(inside);
    const auto iprp = child(inside, "iprp");
    if (!item || !iprp)
        return std::nullopt;
    const auto ipco = child(iprp->content, "ipco");
    const auto ipma = child(iprp->content, "ipma");
    if (!ipco || !ipma)
        return std::nullopt;
    // The properties in their places, so each is found in one walk.
    std::vector<Box> properties;
    for_each_box(ipco->content, [&](const Box& box) {
        properties.push_back(box);
        return true;
    });
    for (const std::uint32_t place : property_places(ipma->content, *item)) {
        if (place == 0 || place > properties.size())
            continue;
        const Box& property = properties[place - 1];
        if (property.type != "ispe" || property.content.size() < 12)
            continue;
        const std::uint32_t width = big_endian(property.content, 4, 4);
        const std::uint32_t height = big_endian(property.content, 8, 4);
        return plausible_size(width, height);
    }
    return std::nullopt;
}

DeclaredPicture declared_heif(Bytes bytes)
{
    return { .size = heif_declared_size(bytes) };
}

} // namespace plumvera

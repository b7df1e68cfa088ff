#include "bmp_header.h"

#include <cstdlib>
#include <string_view>

namespace plumvera {

using namespace std::string_view_literals;

bool is_bmp(Bytes bytes)
{
    return starts_with(bytes, "BM"sv);
}

std::optional<cv::Size> bmp_size(Bytes bytes)
{
    if (!is_bmp(bytes) || bytes.size() < 26)
        return std::nullopt;
    if (little_endian(bytes, 14, 4) == 12) // the old OS/2 header: 16-bit sizes
        return plausible_size(little_endian(bytes, 18, 2), little_endian(bytes, 20, 2));
    // A negative height stores the rows top-down.
    const auto height = static_cast<std::int32_t>(little_endian(bytes, 22, 4));
    return plausible_size(static_cast<std::int32_t>(little_endian(bytes, 18, 4)),
        std::llabs(static_cast<long long>(height)));
}

DeclaredPicture declared_bmp(Bytes bytes)
{
    constexpr long long BGRA = 4;
    return { .size = bmp_size(bytes), .decoding_bytes_per_pixel = BGRA };
}

} // namespace plumvera

#include "geometry.h"

namespace plumvera {

bool box_fits(const CropBox& box, int width, int height)
{
    return 0 <= box.x0 && box.x0 < box.x1 && box.x1 <= width && 0 <= box.y0 && box.y0 < box.y1
        && box.y1 <= height;
}

std::optional<OutputSize> proposed_output_size(int width, int height)
{
    if (width <= 0 || height <= 0)
        return std::nullopt;
    const long long scaled = static_cast<long long>(PROPOSED_OUTPUT_WIDTH) * height;
    long long rounded = scaled / width;
    const long long twice_remainder = 2 * (scaled % width);
    if (twice_remainder > width || (twice_remainder == width && rounded % 2 != 0))
        ++rounded;
    return OutputSize { PROPOSED_OUTPUT_WIDTH, static_cast<int>(rounded) };
}

} // namespace plumvera

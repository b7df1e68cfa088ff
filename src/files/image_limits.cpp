#include "image_limits.h"

#include <algorithm>
#include <cstdlib>

namespace plumvera {

long long image_pixel_limit()
{
    static const long long limit = [] {
        constexpr long long OURS = 400'000'000;
        const char* text = std::getenv("OPENCV_IO_MAX_IMAGE_PIXELS");
        if (text == nullptr)
            return OURS;
        char* end = nullptr;
        const long long lowered = std::strtoll(text, &end, 10);
        return end != text && *end == '\0' && lowered > 0 ? std::min(lowered, OURS) : OURS;
    }();
    return limit;
}

} // namespace plumvera

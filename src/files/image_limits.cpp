#include "image_limits.h"

#include "files/image_file.h"

#include <algorithm>
#include <cstdlib>
#include <string>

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

void apply_image_limits_to_opencv()
{
    // OpenCV reads its limit once, when its codecs load; the formats the reader does not check
    // itself are then refused from their headers too.
    const std::string limit = std::to_string(image_pixel_limit());
#ifdef _WIN32
    _putenv_s("OPENCV_IO_MAX_IMAGE_PIXELS", limit.c_str());
#else
    setenv("OPENCV_IO_MAX_IMAGE_PIXELS", limit.c_str(), 1);
#endif
}

} // namespace plumvera

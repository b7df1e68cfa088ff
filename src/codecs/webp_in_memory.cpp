#include "webp_in_memory.h"

#include <webp/decode.h>

#include <cstring>

namespace plumvera::codecs {

bool is_webp(const unsigned char* bytes, std::size_t size)
{
    return size >= 12 && std::memcmp(bytes, "RIFF", 4) == 0
        && std::memcmp(bytes + 8, "WEBP", 4) == 0;
}

Status read_webp_in_memory(
    const unsigned char* bytes, std::size_t size, Mode mode, cv::Mat& decoded)
{
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        return FAILED;
    if (WebPGetFeatures(bytes, size, &config.input) != VP8_STATUS_OK)
        return UNREADABLE;
    if (config.input.has_animation)
        return FAILED; // OpenCV's reader takes no animation either
    const bool alpha = mode == UNCHANGED && config.input.has_alpha;
    // The picture first, as OpenCV's reader allocates it; its failure is the caller's to tell.
    decoded.create(config.input.height, config.input.width, alpha ? CV_8UC4 : CV_8UC3);
    config.output.colorspace = alpha ? MODE_BGRA : MODE_BGR;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = decoded.data;
    config.output.u.RGBA.stride = static_cast<int>(decoded.step);
    config.output.u.RGBA.size = decoded.total() * decoded.elemSize();
    const VP8StatusCode status = WebPDecode(bytes, size, &config);
    WebPFreeDecBuffer(&config.output);
    if (status == VP8_STATUS_OK)
        return OK;
    decoded.release();
    return status == VP8_STATUS_OUT_OF_MEMORY ? NO_MEMORY : UNREADABLE;
}

} // namespace plumvera::codecs

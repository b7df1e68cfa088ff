#include "rgb_road.h"
#include "gray_of_rgb.h"

#include "picture_reading.h"

namespace plumvera {

using testing::to_gray;

cv::Mat decode_rgb_image(std::span<const std::uint8_t> bytes)
{
    return decode_picture(bytes, Colours::rgb);
}

cv::Mat read_rgb_image(const std::filesystem::path& file)
{
    return read_and_decode(file, decode_rgb_image);
}

ToneSource make_tone_source(const cv::Mat& rgb, Flattening flattening)
{
    return tone_source_of_gray(to_gray(rgb), flattening);
}

ToneOffsets propose_offsets(const cv::Mat& rgb)
{
    return propose_offsets(tone_source_of_gray(to_gray(rgb), Flattening::never));
}

cv::Mat working_image(const cv::Mat& rgb, int brightness, int contrast)
{
    // make_tone_source is left at its default, automatic flattening.
    return working_image(make_tone_source(rgb), brightness, contrast);
}

} // namespace plumvera

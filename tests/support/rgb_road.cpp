#include "rgb_road.h"
#include "gray_of_rgb.h"

namespace plumvera {

using testing::to_gray;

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
    return working_image(make_tone_source(rgb), brightness, contrast);
}

} // namespace plumvera

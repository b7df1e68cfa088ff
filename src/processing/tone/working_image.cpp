#include "tone/working_image.h"

#include "picture_buffers.h"
#include "tone/paper_light.h"
#include "tone/sharpening.h"
#include "tone/tone_map.h"

#include <utility>

namespace plumvera {

cv::Mat working_image(const ToneSource& source, int brightness, int contrast)
{
    cv::Mat working
        = map_and_sharpen(source.gray, tone_map(source.histogram, brightness, contrast));
    lighten_off_sheet(working, source.sheet);
    return working;
}

cv::Mat working_image(ToneSource&& source, int brightness, int contrast)
{
    const LevelMap map = tone_map(source.histogram, brightness, contrast);
    cv::Mat working = std::move(source.gray);
    const Sheet sheet = std::move(source.sheet);
    source = {};
    if (holds_its_levels_alone(working))
        map_and_sharpen_in_place(working, map);
    else
        working = map_and_sharpen(working, map);
    lighten_off_sheet(working, sheet);
    return working;
}

} // namespace plumvera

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
    cv::Mat gray = std::move(source.gray);
    const Sheet sheet = std::move(source.sheet);
    source = {};
    if (!holds_its_levels_alone(gray)) {
        cv::Mat working = map_and_sharpen(gray, map);
        lighten_off_sheet(working, sheet);
        return working;
    }
    map_and_sharpen_in_place(gray, map);
    lighten_off_sheet(gray, sheet);
    return gray;
}

} // namespace plumvera

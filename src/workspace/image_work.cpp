#include "workspace/image_work.h"

namespace plumvera {

ImageWork library_image_work()
{
    return {
        [](const ToneSource& source, int brightness, int contrast) {
            return working_image(source, brightness, contrast);
        },
        [](const cv::Mat& working, const std::optional<CropBox>& box) {
            return plumvera::trace(working, box);
        },
    };
}

} // namespace plumvera

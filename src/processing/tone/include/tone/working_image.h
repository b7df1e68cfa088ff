#pragma once

#include "tone/tone_source.h"

#include <opencv2/core.hpp>

namespace plumvera {

// The working image: gray, brightness, contrast, unsharp mask; off the sheet, lightened
// (lighten_off_sheet).
cv::Mat working_image(const ToneSource& source, int brightness, int contrast);

// The same from a source that is done with once the working image is made: where nothing else
// holds its gray levels, the working image is written over them, and no fresh picture is
// allocated. The source is left empty.
cv::Mat working_image(ToneSource&& source, int brightness, int contrast);

} // namespace plumvera

#pragma once

#include "core/histogram.h"
#include "tone/sheet.h"

#include <opencv2/core.hpp>

namespace plumvera {

// What every rebuild of the working image needs from an opened picture, computed once per picture:
// its gray levels, the sheet of paper in it, and the histogram of the sheet's levels (of the whole
// picture's where it is all sheet): the sheet decides the tone, the desk around it does not.
struct ToneSource
{
    cv::Mat gray;
    Histogram histogram {};
    bool flattened = false; // the gray levels are those of the flattened paper
    Sheet sheet; // off it, the working image holds no ink
};

// Whether a photo's paper is flattened before the tone offsets are proposed and the working
// image is built: when it is unevenly or dimly lit (automatic), or always, or never.
enum class Flattening { automatic, always, never };

// The gray levels of a photo, its sheet found (sheet.h), its paper flattened where the photo asks
// for it (paper_light.h). Takes the gray levels over: where nothing else holds their buffer, they
// are flattened in it.
ToneSource tone_source_of_gray(cv::Mat gray, Flattening flattening = Flattening::automatic);

} // namespace plumvera

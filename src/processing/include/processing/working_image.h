#pragma once

#include "processing/sheet.h"

#include <opencv2/core.hpp>

#include <array>
#include <cstdint>

namespace plumvera {

using Histogram = std::array<std::uint64_t, 256>;
using LevelMap = std::array<std::uint8_t, 256>;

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

// 8-bit RGB to 8-bit gray with the BT.601 luma weights (0.299 R + 0.587 G + 0.114 B).
cv::Mat to_gray(const cv::Mat& rgb);
Histogram histogram_of(const cv::Mat& gray);
// The gray levels of a photo, its sheet found (sheet.h), its paper flattened where the photo asks
// for it (paper_light.h). Takes the gray levels over: where nothing else holds their buffer, they
// are flattened in it.
ToneSource tone_source_of_gray(cv::Mat gray, Flattening flattening = Flattening::automatic);

// A slider position as a tone offset: truncated toward zero.
int truncate_offset(double position);

// Factor of a tone offset in -100..100: the larger of 0.1 and 1 + offset / 100.
double tone_factor(int offset);

// Brightness then contrast folded into one table; the contrast mean is taken over the image as it
// leaves the brightness step, which the histogram gives exactly. A zero offset leaves its step out.
LevelMap tone_map(const Histogram& histogram, int brightness, int contrast);

// The histogram of the levels on the sheet.
Histogram histogram_on_sheet(const cv::Mat& gray, const Sheet& sheet);

// The working image: gray, brightness, contrast, unsharp mask; off the sheet, lightened
// (lighten_off_sheet).
cv::Mat working_image(const ToneSource& source, int brightness, int contrast);
// The same from a source that is done with once the working image is made: where nothing else
// holds its gray levels, the working image is written over them, and no fresh picture is
// allocated. The source is left empty.
cv::Mat working_image(ToneSource&& source, int brightness, int contrast);

} // namespace plumvera

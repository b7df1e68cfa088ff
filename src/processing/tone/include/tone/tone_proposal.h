#pragma once

#include "core/geometry.h"
#include "tone/working_image.h"

#include <opencv2/core.hpp>

namespace plumvera {

// The range of each tone offset, as the sliders and plumvera-trace take them.
inline constexpr int LOWEST_TONE_OFFSET = -100;
inline constexpr int HIGHEST_TONE_OFFSET = 100;

struct ToneOffsets
{
    int brightness = 0;
    int contrast = 0;
    bool operator==(const ToneOffsets&) const = default;
};

// Offsets fitted to the picture's exposure from its 5th and 95th percentiles. When they would turn
// most of the paper (levels 128 and above) into ink, as on a clean scan or a light, even page, or
// make speckle of its grain (more than a hundredth of the brighter of Otsu's two groups), the
// proposal is 0 and 0 instead; but when 0 and 0 would leave no ink at all, though the levels
// form a distinct group of faded ink and a group of paper, the brightness puts 128 between the
// two, with contrast 0.
ToneOffsets percentile_offsets(const Histogram& histogram);

// The offsets the programs propose for an opened picture: the percentile offsets, unless they
// leave more than 15 % of the ink on the paper's side of 128, as ballpoint, gel-pen and pencil
// strokes whose levels spread widely fall there. Then the brightness puts 128 at the picture's
// own split between ink and paper (Otsu's threshold, when its two groups are distinct), with
// contrast 0, provided that turns no more paper into ink than the percentile offsets may. A fine
// pen's anti-aliased edge around hairlines is not lost ink.
// On a photo of a sheet lying on a desk all of these look at the sheet alone (ToneSource).
ToneOffsets propose_offsets(const ToneSource& source);

// The offsets proposed for the signature's box: as propose_offsets, from the ink inside the box
// and the sheet's paper around it (the box grown by half its size each way, off the sheet left
// out), so that the rest of the page (a letter's type, a shadow elsewhere) takes no part.
ToneOffsets propose_offsets_for_box(const ToneSource& source, const CropBox& box);

} // namespace plumvera

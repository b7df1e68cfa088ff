#include "tone/tone_source.h"

#include "picture_buffers.h"
#include "tone/gray_levels.h"
#include "tone/paper_light.h"

#include <utility>

namespace plumvera {

ToneSource tone_source_of_gray(cv::Mat gray, Flattening flattening)
{
    ToneSource source;
    if (can_be_flattened(gray.size())) {
        const ReducedPicture reduced = reduced_for_paper_light(gray);
        source.sheet = find_sheet(gray, reduced.levels, reduced.factor);
        if (flattening != Flattening::never) {
            const PaperLight light = estimate_paper_light(reduced, source.sheet);
            if (flattening == Flattening::always || is_unevenly_lit(light)) {
                // Over the levels themselves when nothing else holds them: one picture in memory.
                if (!holds_its_levels_alone(gray))
                    gray = gray.clone();
                source.histogram = flatten_paper_in_place(gray, light, source.sheet);
                source.flattened = true;
            }
        }
    }
    if (!source.flattened)
        source.histogram = histogram_on_sheet(gray, source.sheet);
    source.gray = std::move(gray);
    return source;
}

} // namespace plumvera

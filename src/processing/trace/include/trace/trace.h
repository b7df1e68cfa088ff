#pragma once

#include "core/error.h"
#include "core/geometry.h"

#include <opencv2/core.hpp>

#include <optional>
#include <string>
#include <vector>

namespace plumvera {

struct TraceResult
{
    // The ink the path holds, in black (0) on white (255): the traced area's levels below 128,
    // cleaned as cleaned_ink() says, less the shapes and holes too small to trace (a hole left
    // out is filled). What the right pane shows and --bitmap writes: the document matches it.
    cv::Mat bitmap;
    // The path's outlines: one closed polygon for each shape and hole traced, in the contour
    // finder's order (a shape before the holes inside it), their corners whole numbers in the
    // bitmap's pixels; none when there is no ink. Filled with the even-odd rule they are the ink.
    // Both saved forms are made from them (svg_document.h, ink_raster.h).
    std::vector<std::vector<cv::Point>> polygons;
};

// The ink of a working image as the tracer sees it (255 ink, 0 paper): levels below 128, its
// ragged edges smoothed (ragged_edges.h: single-pixel bumps and notches on flat edges), with
// specks of fewer than 6 pixels removed (pixels joined at corners count as one speck) and
// pinholes of fewer than 6 pixels filled. A line one pixel wide, in any direction, stays.
cv::Mat cleaned_ink(const cv::Mat& gray);

// The most a trace may hold. A signature is a few dozen shapes and some thousands of corners; six
// lines of cursive across a 600 dpi page are 78 shapes and 10 000 corners. A picture beyond these
// is not a signature (a page of noise, paper grain taken for ink) and would take minutes and
// hundreds of megabytes to trace and to draw.
inline constexpr int MOST_TRACED_SHAPES = 10'000;
inline constexpr long long MOST_TRACED_CORNERS = 500'000;
// The outlines along the pixel edges of all the ink a picture holds, specks, grain and pinholes
// included, are counted before any of them is found: a signature's photo has some thousands of
// their corners (a 12-megapixel phone photo 9 500, a 48-megapixel one 20 000), a page of noise
// millions (7.7 million at 4000 x 4000). Beyond this the picture is refused at once, before it is
// cleaned and its outlines smoothed.
inline constexpr long long MOST_PIXEL_EDGE_CORNERS = 4 * MOST_TRACED_CORNERS;
// The length of those outlines: a page of hairlines, a comb, waves, a spiral or rings has few
// corners and outlines millions of pixel edges long, which cost memory and time to find and
// smooth however few their corners. Counted in the same pass as the corners, specks and pinholes
// included, and refused beyond this at once.
inline constexpr long long MOST_PIXEL_EDGES = 4'000'000;
// The length of the outlines left to smooth, once specks and pinholes are gone and the shapes
// below the area floor left out: what the smoothing's time and memory follow. A signature's photo
// has some 16 000 pixel edges on them (a 3000 x 2250 phone photo), six lines of cursive across a
// 600 dpi page about 200 000; smoothing 400 000 of a page of hairlines takes about a second.
inline constexpr long long MOST_SMOOTHED_STEPS = 400'000;

// A gray picture's levels as ink or paper, black (0) and white (255): levels below 128 black, all
// others white. What a trace starts from, before it cleans the ink (TraceResult::bitmap).
cv::Mat ink_levels_bitmap(const cv::Mat& gray);

// Raised when a trace would hold more than the above.
class TooMuchInk : public Error
{
public:
    using Error::Error;
};

// Throws TooMuchInk when the outlines along the pixel edges of the ink of a gray picture (its
// levels below 128, as traced; a bitmap's black), specks and pinholes included, have more corners
// than MOST_PIXEL_EDGE_CORNERS or are longer than MOST_PIXEL_EDGES: one pass over the picture,
// before any mask is made or outline found.
void refuse_costly_ink(const cv::Mat& gray);

// The length of the outlines a trace smooths at most, where it must be less than the program's
// (a build whose every branch is counted smooths some fifty times slower).
struct TraceBounds
{
    long long most_smoothed_steps = MOST_SMOOTHED_STEPS;
};

// Traces the ink of a working image, or of the box cut out of it, into one even-odd path: one
// outline for every shape and hole of the cleaned ink whose own pixel area reaches the area
// floor, running where the ink's edge runs between the pixels (smooth_outline.h).
// Throws Error when the box does not fit the image, TooMuchInk when the trace would hold more
// shapes or corners than any signature, or its outlines cost more than the bounds above (each
// checked before the work it bounds).
TraceResult trace(const cv::Mat& working, const std::optional<CropBox>& box = std::nullopt,
    const TraceBounds& bounds = {});

} // namespace plumvera

#pragma once

#include "core/error.h"
#include "document/output_size.h"

#include <opencv2/core.hpp>

#include <vector>

namespace plumvera {

// The most pixels a picture of a trace may have: 100 megapixels (10 000 x 10 000, a signature
// printed a metre wide at 254 dpi), 400 MB of colour and transparency to write. Beyond that a size
// typed by mistake would take gigabytes.
inline constexpr long long MOST_INK_PICTURE_PIXELS = 100'000'000;

// True when a picture of the output size may be drawn: both sides positive and at most
// MOST_INK_PICTURE_PIXELS in all.
bool ink_picture_size_allowed(const OutputSize& shown);

// Raised for a picture of more than MOST_INK_PICTURE_PIXELS, or without width or height.
class InkPictureTooLarge : public Error
{
public:
    using Error::Error;
};

// The document's path drawn as an SVG viewer draws the document (svg_document.h): the polygons
// (closed, in the traced area's pixels) filled with the even-odd rule, its viewBox (the traced
// area) scaled to the output size keeping its proportions and centred. Each pixel's level is the
// share of it the ink covers, 0 to 255: exact along each of 16 lines across the pixel's height, so
// the edges are anti-aliased as a viewer's are. Throws InkPictureTooLarge for a size
// ink_picture_size_allowed refuses.
cv::Mat ink_coverage(
    const std::vector<std::vector<cv::Point>>& polygons, cv::Size area, const OutputSize& shown);

} // namespace plumvera

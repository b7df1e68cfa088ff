#pragma once

#include "core/geometry.h"

#include <opencv2/core.hpp>

namespace plumvera {

// The box around the signature in the bitmap of a whole picture (0 ink, 255 paper, as traced):
// the shapes of ink the tracer keeps, less those that are not the signature's, with a small
// margin of paper around them, within the picture. Left out are shapes that reach the picture's
// border or a band along it (a desk, the sheet's edge, a shadow coming in from outside), shapes
// far thicker than any pen draws (a shadow or an object lying on the sheet), and shapes far from
// the rest (specks, a stamp in a corner). The signature is then the largest shape left and
// whatever lies near it, near what it takes in, and so on. When nothing is left: the whole
// picture. Throws TooMuchInk where the ink costs more than a trace takes (refuse_costly_ink in
// trace.h), before any shape is found.
CropBox signature_box(const cv::Mat& bitmap);

} // namespace plumvera

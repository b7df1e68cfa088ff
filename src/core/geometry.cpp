#include "core/geometry.h"

namespace plumvera {

bool box_fits(const CropBox& box, int width, int height)
{
    return 0 <= box.x0 && box.x0 < box.x1 && box.x1 <= width && 0 <= box.y0 && box.y0 < box.y1
        && box.y1 <= height;
}

} // namespace plumvera

#pragma once

namespace plumvera {

// A box of working-image pixels; x1 and y1 are exclusive.
struct CropBox
{
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    int width() const { return x1 - x0; }
    int height() const { return y1 - y0; }
    bool operator==(const CropBox&) const = default;
};

// True when 0 <= x0 < x1 <= width and 0 <= y0 < y1 <= height.
bool box_fits(const CropBox& box, int width, int height);

} // namespace plumvera

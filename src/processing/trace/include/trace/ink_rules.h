#pragma once

// What the tracer takes for ink and which shapes it keeps; the tone proposal asks the same
// questions of a picture before it is traced.

#include <algorithm>

namespace plumvera {

inline constexpr int INK_BELOW = 128; // levels below are ink

// The smallest area of a shape the tracer keeps, holes included: 6 square pixels, or 8e-06 of a
// large picture's area.
constexpr double smallest_shape_area(double pixels)
{
    constexpr double AREA_FLOOR = 6;
    constexpr double AREA_FRACTION = 8e-06;
    return std::max(AREA_FLOOR, pixels * AREA_FRACTION);
}

} // namespace plumvera

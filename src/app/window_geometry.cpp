#include "app/window_geometry.h"

#include "processing/geometry.h"

#include <algorithm>

WindowGeometry window_geometry(int screen_width, int screen_height)
{
    constexpr int SCREEN_ALLOWANCE = 80;
    const int height = std::min(WINDOW_HEIGHT, screen_height - SCREEN_ALLOWANCE);
    return { plumvera::floor_div(screen_width - WINDOW_WIDTH, 2),
        plumvera::floor_div(screen_height - height, 2), WINDOW_WIDTH, height };
}

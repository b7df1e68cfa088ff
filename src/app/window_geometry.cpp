#include "app/window_geometry.h"

#include "widgets/floor_division.h"

#include <algorithm>

WindowGeometry window_geometry(const ScreenArea& screen)
{
    constexpr int SCREEN_ALLOWANCE = 80;
    // At least 1, so the size stays positive and the clamps below get ordered bounds.
    const int room_width = std::max(1, screen.available_width - FRAME_WIDTH_ALLOWANCE);
    const int room_height = std::max(1, screen.available_height - FRAME_HEIGHT_ALLOWANCE);
    const int width = std::min(WINDOW_WIDTH, room_width);
    const int height = std::min(WINDOW_HEIGHT, room_height);
    const int centred_height = std::min(WINDOW_HEIGHT, screen.height - SCREEN_ALLOWANCE);
    const int x = plumvera::floor_div(screen.width - width, 2);
    // On a 1366 x 768 screen with 728 available from the top, y is 74, then clamped to 688 - 620 =
    // 68.
    const int y = plumvera::floor_div(screen.height - centred_height, 2);
    return {
        std::clamp(x, screen.available_x, screen.available_x + room_width - width),
        std::clamp(y, screen.available_y, screen.available_y + room_height - height),
        width,
        height,
        width,
        height,
    };
}

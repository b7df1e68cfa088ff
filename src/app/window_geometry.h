#pragma once

// Where the main window opens: 960 wide, at most 620 high and 80 less than the screen, centred
// with divisions rounding toward minus infinity.
struct WindowGeometry
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const WindowGeometry&) const = default;
};

inline constexpr int WINDOW_WIDTH = 960;
inline constexpr int WINDOW_HEIGHT = 620;

WindowGeometry window_geometry(int screen_width, int screen_height);

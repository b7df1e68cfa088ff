#pragma once

// A screen in logical pixels: its whole size, and the area windows may take, without the task
// bar.
struct ScreenArea
{
    int width = 0;
    int height = 0;
    int available_x = 0;
    int available_y = 0;
    int available_width = 0;
    int available_height = 0;
};

// Where the main window opens and how small it may get.
struct WindowGeometry
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int minimum_width = 0;
    int minimum_height = 0;
    bool operator==(const WindowGeometry&) const = default;
};

inline constexpr int WINDOW_WIDTH = 960;
inline constexpr int WINDOW_HEIGHT = 620;
// The window's own geometry leaves out its frame: the title bar and the borders need this much
// room, across and down.
inline constexpr int FRAME_WIDTH_ALLOWANCE = 16;
inline constexpr int FRAME_HEIGHT_ALLOWANCE = 40;

// 960 x 620, centred on the screen with divisions rounding toward minus infinity (the height the
// centring reckons with is at most 80 less than the screen's), and 960 x 620 at the least; but
// on a screen too small for that, as a laptop's at 150 % or 200 % is, the window and its
// minimum are as large as the available area less the frame, and the window lies inside it.
WindowGeometry window_geometry(const ScreenArea& screen);

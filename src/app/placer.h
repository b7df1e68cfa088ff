#pragma once

#include <QObject>

#include <optional>

class QWidget;

// Keeps a child widget at a position relative to its parent's size, like a place geometry
// manager: the point (relx x parent width + x, rely x parent height + y) is where the child's
// anchor point (anchor_x, anchor_y as fractions of its own size) goes. With relwidth the child
// is that fraction of the parent's width wide; otherwise it takes its preferred size.
struct Placement
{
    double relx = 0;
    double rely = 0;
    int x = 0;
    int y = 0;
    double anchor_x = 0.5;
    double anchor_y = 0.5;
    std::optional<double> relwidth;
};

void place(QWidget* child, const Placement& placement);

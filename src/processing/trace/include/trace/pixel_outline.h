#pragma once

#include <opencv2/core.hpp>

#include <utility>
#include <vector>

namespace plumvera {

// The outline of one ink shape (or of one hole in it) along the pixel edges of a mask in which
// ink is non-zero: vertices are pixel corners, where pixel (x, y) covers the square from (x, y)
// to (x + 1, y + 1), and only corners where the outline turns are listed. Filled with the
// even-odd rule, the outlines of every shape and hole cover exactly the ink pixels. Diagonal
// neighbours belong to one shape, as in OpenCV's contour finder.
//
// start is a pixel on the boundary where the contour finder began: for an outer boundary an
// ink pixel whose left neighbour is paper, for a hole an ink pixel whose right neighbour is the
// hole.
std::vector<cv::Point> pixel_edge_outline(const cv::Mat& ink, cv::Point start, bool hole);

// One edge of that outline: the ink pixel on its right and the paper pixel on its left (which may
// lie outside the mask), and the pixel corner where it ends.
struct EdgeStep
{
    cv::Point ink;
    cv::Point paper;
    cv::Point end;
};

// The outline's edges in the order it walks them, from the same start.
std::vector<EdgeStep> pixel_edge_steps(const cv::Mat& ink, cv::Point start, bool hole);

// One boundary of the ink, outer or hole, in the order OpenCV's contour finder (RETR_TREE) finds
// them, and where its outline along the pixel edges begins.
struct InkOutline
{
    cv::Point start; // the finder's first pixel of this boundary
    bool hole = false;
    // Inside its outline along the pixel edges: the pixels of a shape or a hole, with whatever
    // lies within it. A line one pixel wide has the area of its pixels.
    double area = 0;
    // The corners of that outline, where it turns: the most a smooth outline of it holds.
    long long corners = 0;
    // The pixel edges along that outline: its length, which the work of smoothing it follows.
    long long steps = 0;
};

// How many corners the outlines along the pixel edges of every shape and hole of a mask (non-zero
// ink, paper beyond it) have in all, counted in one pass over its 2 x 2 blocks of pixels without
// finding any outline (a block with one or three ink pixels is one corner, one with two ink pixels
// on a diagonal is two), and the pixel edges between ink and paper (the outlines' length in all),
// in the same pass.
struct PixelEdgeCounts
{
    long long corners = 0;
    long long edges = 0;

    PixelEdgeCounts& operator+=(const PixelEdgeCounts& other)
    {
        corners += other.corners;
        edges += other.edges;
        return *this;
    }
};
PixelEdgeCounts pixel_edge_counts(const cv::Mat& ink);
// The same for the ink of a gray picture's levels below a level, without making its mask.
PixelEdgeCounts pixel_edge_counts_below(const cv::Mat& gray, int level);
// The same for the ink of a gray picture's levels below each of two levels, in one pass over it
// and without making their masks.
std::pair<long long, long long> corners_of_levels_below(
    const cv::Mat& gray, int first_level, int second_level);

// Every outer boundary and hole of the ink (non-zero), at every depth, in the contour finder's
// order.
std::vector<InkOutline> ink_outlines(const cv::Mat& ink);

// A mask of ink inside a frame of paper one pixel wide, in one buffer: the contour finder works in
// it instead of in a copy of its own, a picture less in memory.
class FramedInk
{
public:
    explicit FramedInk(cv::Size size);

    // The mask (255 ink, 0 paper) without its frame; written by the caller.
    cv::Mat& ink() { return ink_; }
    // What ink_outlines gives for the mask, found in the buffer itself; the mask holds the same
    // ink afterwards.
    std::vector<InkOutline> outlines();

private:
    cv::Mat framed_;
    cv::Mat ink_;
};

// The shape's outline along the pixel edges of the ink it was found in.
inline std::vector<cv::Point> outline(const cv::Mat& ink, const InkOutline& shape)
{
    return pixel_edge_outline(ink, shape.start, shape.hole);
}

} // namespace plumvera

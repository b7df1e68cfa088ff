#pragma once

// The rules by which pixels hang together, as the contour finder sees them: ink joined side by
// side and at corners, paper (and a hole's paper) joined side by side only.

#include <opencv2/core.hpp>

#include <array>

namespace plumvera {

// The eight neighbours of a pixel, in turn around it.
inline const std::array<cv::Point, 8> AROUND { cv::Point(1, 0), cv::Point(1, 1), cv::Point(0, 1),
    cv::Point(-1, 1), cv::Point(-1, 0), cv::Point(-1, -1), cv::Point(0, -1), cv::Point(1, -1) };

// Strokes up to this many pixels across are thin: their width is kept pixel for pixel.
inline constexpr int THIN_STROKE = 3;

// Which of a pixel's eight neighbours are ink (non-zero), bit i for AROUND[i]; beyond the
// picture is paper.
unsigned ink_around(const cv::Mat& ink, cv::Point p);

// Whether turning a pixel from one kind to the other leaves every shape and hole as it was (a
// simple pixel), given which of its neighbours (bit i for AROUND[i]) belong to the pieces that
// join at corners, as ink does; the others join only side by side, as paper does.
// pieces_join_diagonally false swaps the two, as for a hole's paper.
bool simple_turn(unsigned pattern, bool pieces_join_diagonally);

// Pixels on which the shapes hang together: one whose turning would join or split a shape or a
// hole, make or lose one; an ink pixel of a stroke at most THIN_STROKE pixels across or down, or
// joined to ink only at a corner; a paper pixel beside such a stroke, or in a gap of at most two
// pixels between ink. Their centres must stay on their side: a rounded outline may stray by about
// a pixel elsewhere, not there.
class ThinParts
{
public:
    explicit ThinParts(const cv::Mat& ink)
        : ink_(ink)
    { }

    bool ink_pixel(cv::Point p) const;
    bool paper_pixel(cv::Point p) const;

private:
    bool in_picture(cv::Point p) const;
    bool is_ink(cv::Point p) const;
    bool simple(cv::Point p) const;
    bool in_thin_stroke(cv::Point p) const;
    bool in_narrow_gap(cv::Point p) const;

    const cv::Mat& ink_;
};

} // namespace plumvera

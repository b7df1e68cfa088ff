// Ragged edges smoothed without changing what the ink holds: bumps and notches on flat edges go;
// lines, stroke ends, a block's corners and joins at a corner stay.
#include "trace/ragged_edges.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <string>
#include <vector>

using namespace plumvera;

namespace {

// A mask from rows of text: '#' ink, '.' paper.
cv::Mat mask_of(const std::vector<std::string>& rows)
{
    // The first row sets the width for the whole mask, so there must be at least one row, and each
    // row must be at least as long as the first: the indexing below is unchecked.
    cv::Mat ink(static_cast<int>(rows.size()), static_cast<int>(rows.front().size()), CV_8UC1);
    // This Mat constructor leaves the pixels unset, so paper has to be written as 0 just as ink is
    // written as 255.
    for (int y = 0; y < ink.rows; ++y)
        for (int x = 0; x < ink.cols; ++x)
            ink.at<std::uint8_t>(y, x)
                = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#' ? 255 : 0;
    return ink;
}

TEST(RaggedEdges, BumpsAndNotchesOnFlatEdgesGoAndNothingElse)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> before;
        // Needs the same size as before, since cv::norm raises an error on masks of different
        // sizes.
        std::vector<std::string> after;
    };
    // Only the first two cases change; in the others before and after are equal. The same bump in
    // row 1, column 4 goes when three rows of ink lie under it and stays when there is one.
    const std::vector<Case> cases = {
        { "a bump on a block's flat edge goes",
            { ".........", "....#....", ".#######.", ".#######.", ".#######.", "........." },
            { ".........", ".........", ".#######.", ".#######.", ".#######.", "........." } },
        { "a notch in a block's flat edge is filled",
            { ".........", ".###.###.", ".#######.", ".#######.", "........." },
            { ".........", ".#######.", ".#######.", ".#######.", "........." } },
        { "a block's corners stay", { ".......", ".#####.", ".#####.", ".#####.", "......." },
            { ".......", ".#####.", ".#####.", ".#####.", "......." } },
        { "a one-pixel line and its ends stay", { ".........", ".#######.", "........." },
            { ".........", ".#######.", "........." } },
        { "a bump on a hairline is a letter's detail, and stays",
            { ".........", "....#....", ".#######.", "........." },
            { ".........", "....#....", ".#######.", "........." } },
        { "strokes joined at a corner stay joined",
            { "........", ".###....", ".###....", ".####...", "....###.", "....###.", "........" },
            { "........", ".###....", ".###....", ".####...", "....###.", "....###.",
                "........" } },
        { "a notch opening into a hole one pixel deep stays",
            { ".......", ".#####.", ".#...#.", ".##.##.", ".#####.", "......." },
            { ".......", ".#####.", ".#...#.", ".##.##.", ".#####.", "......." } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cv::Mat ink = mask_of(c.before);
        // Works in place, so each case builds its own mask.
        smooth_ragged_edges(ink);
        // NORM_INF gives the largest difference at any pixel: 0 means the masks are identical,
        // while a single pixel of ink in place of paper gives 255.
        EXPECT_EQ(cv::norm(ink, mask_of(c.after), cv::NORM_INF), 0);
    }
}

// The search looks at 64 pixels at a time: bumps and notches on either side of where one word of
// pixels ends and the next begins (pixels 62, 63, 126 and 127), and at the picture's last
// column, go like any other.
TEST(RaggedEdges, BumpsAndNotchesGoWhereverTheyLieAcrossTheRow)
{
    constexpr int WIDTH = 150;
    const std::string paper(WIDTH, '.');
    std::string block(WIDTH, '#');
    block.front() = '.';
    std::vector<std::string> after = { paper, paper, block, block, block, block, paper };
    std::vector<std::string> before = after;
    for (const int x : { 63, 127, 140 })
        before[1][static_cast<std::size_t>(x)] = '#'; // bumps above the block
    for (const int x : { 62, 126 })
        before[5][static_cast<std::size_t>(x)] = '.'; // notches in its lower edge
    // A block reaching the last column: a bump beside the picture's edge is still a bump.
    before[1][WIDTH - 2] = '#';
    cv::Mat ink = mask_of(before);
    smooth_ragged_edges(ink);
    EXPECT_EQ(cv::norm(ink, mask_of(after), cv::NORM_INF), 0);
}

} // namespace

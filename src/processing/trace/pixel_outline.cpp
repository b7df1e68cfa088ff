#include "trace/pixel_outline.h"

#include "core/row_bands.h"

#include "trace/mask_rows.h"

#include <opencv2/core/core_c.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/imgproc/imgproc_c.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

namespace plumvera {

namespace {

struct Step
{
    int dx;
    int dy;
};

// Headings in image coordinates (y down), turning right in this order: east, south, west, north.
constexpr std::array<Step, 4> STEP { { { 1, 0 }, { 0, 1 }, { -1, 0 }, { 0, -1 } } };
constexpr int SOUTH = 1;
constexpr int NORTH = 3;

// The pixels just ahead of a corner, on the left and on the right of each heading, as offsets
// from the corner to the pixel's top-left corner.
constexpr std::array<Step, 4> AHEAD_LEFT { { { 0, -1 }, { 0, 0 }, { -1, 0 }, { -1, -1 } } };
constexpr std::array<Step, 4> AHEAD_RIGHT { { { 0, 0 }, { -1, 0 }, { -1, -1 }, { 0, -1 } } };

cv::Point operator+(cv::Point point, Step step)
{
    return { point.x + step.dx, point.y + step.dy };
}

class InkMask
{
public:
    explicit InkMask(const cv::Mat& ink)
        : ink_(ink)
    { }
    bool operator()(cv::Point pixel) const
    {
        return pixel.x >= 0 && pixel.y >= 0 && pixel.x < ink_.cols && pixel.y < ink_.rows
            && ink_.at<std::uint8_t>(pixel) != 0;
    }

private:
    const cv::Mat& ink_;
};

} // namespace

namespace {

// The ink pixel on the right and the paper pixel on the left of the edge walked from a corner
// with a heading.
constexpr std::array<Step, 4> EDGE_INK { { { 0, 0 }, { -1, 0 }, { -1, -1 }, { 0, -1 } } };
constexpr std::array<Step, 4> EDGE_PAPER { { { 0, -1 }, { 0, 0 }, { -1, 0 }, { -1, -1 } } };

// Walks the outline with ink on its right, one pixel edge at a time, handing each edge and
// whether the walk turns at its end to visit.
template <typename Visit>
void walk_outline(const cv::Mat& ink, cv::Point start, bool hole, Visit&& visit)
{
    CV_Assert(ink.type() == CV_8UC1);
    const InkMask is_ink(ink);
    // An outer boundary starts up the left edge of its start pixel, a hole down the right edge.
    const cv::Point first_corner = hole ? start + cv::Point(1, 0) : start + cv::Point(0, 1);
    const int first_heading = hole ? SOUTH : NORTH;
    const cv::Point outside = hole ? start + cv::Point(1, 0) : start - cv::Point(1, 0);
    if (!is_ink(start) || is_ink(outside))
        throw std::logic_error("the contour's start pixel is not on its boundary");

    cv::Point corner = first_corner;
    int heading = first_heading;
    // Each edge between an ink and a paper pixel is walked at most once, so the walk ends.
    const long long edge_limit = 4LL * (ink.cols + 1LL) * (ink.rows + 1LL);
    for (long long edges = 0; edges <= edge_limit; ++edges) {
        const EdgeStep edge { corner + EDGE_INK[heading], corner + EDGE_PAPER[heading],
            corner + STEP[heading] };
        corner = edge.end;
        int next = heading;
        if (is_ink(corner + AHEAD_LEFT[heading]))
            next = (heading + 3) % 4; // turning left keeps diagonal ink together
        else if (!is_ink(corner + AHEAD_RIGHT[heading]))
            next = (heading + 1) % 4;
        visit(edge, next != heading);
        heading = next;
        if (corner == first_corner && heading == first_heading)
            return;
    }
    throw std::logic_error("a pixel outline did not close");
}

} // namespace

std::vector<cv::Point> pixel_edge_outline(const cv::Mat& ink, cv::Point start, bool hole)
{
    std::vector<cv::Point> corners;
    walk_outline(ink, start, hole, [&](const EdgeStep& edge, bool turns) {
        if (turns)
            corners.push_back(edge.end);
    });
    return corners;
}

std::vector<EdgeStep> pixel_edge_steps(const cv::Mat& ink, cv::Point start, bool hole)
{
    std::vector<EdgeStep> steps;
    walk_outline(ink, start, hole, [&](const EdgeStep& edge, bool) { steps.push_back(edge); });
    return steps;
}

namespace {

// The set bits of a word, counted in registers. The x86-64 baseline that Debian and Windows builds
// keep to has no instruction for it, and there std::popcount calls a library function per word.
int set_bits(std::uint64_t word)
{
    word -= (word >> 1) & 0x5555555555555555ULL;
    word = (word & 0x3333333333333333ULL) + ((word >> 2) & 0x3333333333333333ULL);
    word = (word + (word >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int>((word * 0x0101010101010101ULL) >> 56);
}

// The corners the outlines turn at in the blocks between two rows given as bits, and the pixel
// edges between ink and paper: those between the two rows, and those within the lower one.
PixelEdgeCounts counts_between(const std::vector<std::uint64_t>& upper,
    const std::vector<std::uint64_t>& lower, std::size_t blocks)
{
    // Each 2 x 2 block of pixels (a, b above, c, d below) turns the outlines once where it holds
    // one or three ink pixels (a ^ b ^ c ^ d), twice where it holds two on a diagonal. Block j
    // has the pixels of bits j and j + 1, 64 blocks at a time. Its right pixels meet across an
    // edge where b ^ d, its lower ones where c ^ d.
    PixelEdgeCounts counts;
    for (std::size_t w = 0; w * 64 < blocks; ++w) {
        const std::uint64_t a = upper[w];
        const std::uint64_t b = right_neighbours(upper, w);
        const std::uint64_t c = lower[w];
        const std::uint64_t d = right_neighbours(lower, w);
        const std::uint64_t odd = a ^ b ^ c ^ d;
        const std::uint64_t diagonal = ~(a ^ d) & ~(b ^ c) & (a ^ b);
        const std::size_t left = blocks - w * 64;
        const std::uint64_t valid
            = left >= 64 ? ~std::uint64_t { 0 } : (std::uint64_t { 1 } << left) - 1;
        counts.corners += set_bits(odd & valid) + 2 * set_bits(diagonal & valid);
        counts.edges += set_bits((b ^ d) & valid) + set_bits((c ^ d) & valid);
    }
    return counts;
}

// The sum of count_blocks(first, last) over bands of the rows of 2 x 2 blocks [0, rows), counted
// side by side. Block row y lies between pixel rows y - 1 and y.
template <typename Sum, typename CountBlocks>
Sum summed_over_bands(int rows, CountBlocks count_blocks)
{
    const int bands = row_bands(rows);
    std::vector<Sum> sums(static_cast<std::size_t>(bands));
    cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
        for (int band = range.start; band < range.end; ++band) {
            const RowBand band_of_rows = band_rows(band, bands, rows);
            sums[static_cast<std::size_t>(band)]
                = count_blocks(band_of_rows.first, band_of_rows.last);
        }
    });
    Sum total {};
    for (const Sum& sum : sums)
        total += sum;
    return total;
}

// The counts of several masks, each counted on its own, added band by band.
template <std::size_t MASKS> struct CornerCounts
{
    std::array<PixelEdgeCounts, MASKS> masks {};

    CornerCounts& operator+=(const CornerCounts& other)
    {
        for (std::size_t m = 0; m < MASKS; ++m)
            masks[m] += other.masks[m];
        return *this;
    }
};

// The corners and pixel edges of the outlines of MASKS masks whose rows as bits row_bits_of(y,
// rows) gives together, rows[m] the row of mask m, each picture framed by paper.
template <std::size_t MASKS, typename RowBits>
std::array<PixelEdgeCounts, MASKS> corner_counts(int width, int height, RowBits row_bits_of)
{
    using Rows = std::array<std::vector<std::uint64_t>, MASKS>;
    const std::size_t blocks = static_cast<std::size_t>(width) + 1;
    const auto counts
        = summed_over_bands<CornerCounts<MASKS>>(height + 1, [&](int first, int last) {
              Rows upper;
              Rows lower;
              for (std::size_t m = 0; m < MASKS; ++m) {
                  upper[m].assign(words_for(width), 0);
                  lower[m].assign(words_for(width), 0);
              }
              if (first > 0)
                  row_bits_of(first - 1, upper);
              CornerCounts<MASKS> found;
              for (int y = first; y < last; ++y) {
                  if (y < height)
                      row_bits_of(y, lower);
                  else
                      for (std::vector<std::uint64_t>& row : lower)
                          std::fill(row.begin(), row.end(), 0);
                  for (std::size_t m = 0; m < MASKS; ++m)
                      found.masks[m] += counts_between(upper[m], lower[m], blocks);
                  std::swap(upper, lower);
              }
              return found;
          });
    return counts.masks;
}

} // namespace

PixelEdgeCounts pixel_edge_counts(const cv::Mat& ink)
{
    CV_Assert(ink.type() == CV_8UC1);
    return corner_counts<1>(ink.cols, ink.rows,
        [&](int y, auto& rows) { row_bits(ink.ptr<std::uint8_t>(y), ink.cols, rows[0]); })[0];
}

PixelEdgeCounts pixel_edge_counts_below(const cv::Mat& gray, int level)
{
    CV_Assert(gray.type() == CV_8UC1);
    return corner_counts<1>(gray.cols, gray.rows, [&](int y, auto& rows) {
        row_bits_below(gray.ptr<std::uint8_t>(y), gray.cols, level, rows[0]);
    })[0];
}

std::pair<long long, long long> corners_of_levels_below(
    const cv::Mat& gray, int first_level, int second_level)
{
    CV_Assert(gray.type() == CV_8UC1);
    if (first_level == second_level) {
        const long long both = pixel_edge_counts_below(gray, first_level).corners;
        return { both, both };
    }
    const auto counts = corner_counts<2>(gray.cols, gray.rows, [&](int y, auto& rows) {
        const std::uint8_t* levels = gray.ptr<std::uint8_t>(y);
        row_bits_below(levels, gray.cols, first_level, rows[0]);
        row_bits_below(levels, gray.cols, second_level, rows[1]);
    });
    return { counts[0].corners, counts[1].corners };
}

std::vector<InkOutline> ink_outlines(const cv::Mat& ink)
{
    FramedInk framed(ink.size());
    cv::compare(ink, 0, framed.ink(), cv::CMP_NE);
    return framed.outlines();
}

namespace {

// Outlines measured by one task at a time: enough walks to outweigh handing them out.
constexpr int OUTLINES_PER_TASK = 256;

// The shape's area (shoelace over the corners), number of corners and length, from one walk.
void measure_outline(const cv::Mat& ink, InkOutline& shape)
{
    long long twice_area = 0;
    bool first_turn = true;
    cv::Point first_corner;
    cv::Point previous;
    walk_outline(ink, shape.start, shape.hole, [&](const EdgeStep& edge, bool turns) {
        ++shape.steps;
        if (!turns)
            return;
        if (first_turn) {
            first_corner = edge.end;
            first_turn = false;
        } else {
            twice_area += static_cast<long long>(previous.x) * edge.end.y
                - static_cast<long long>(edge.end.x) * previous.y;
        }
        previous = edge.end;
        ++shape.corners;
    });
    twice_area += static_cast<long long>(previous.x) * first_corner.y
        - static_cast<long long>(first_corner.x) * previous.y;
    shape.area = static_cast<double>(twice_area < 0 ? -twice_area : twice_area) / 2.0;
}

} // namespace

FramedInk::FramedInk(cv::Size size)
    : framed_(size.height + 2, size.width + 2, CV_8UC1)
{
    framed_.row(0).setTo(0);
    framed_.row(framed_.rows - 1).setTo(0);
    framed_.col(0).setTo(0);
    framed_.col(framed_.cols - 1).setTo(0);
    ink_ = framed_(cv::Rect(1, 1, size.width, size.height));
}

std::vector<InkOutline> FramedInk::outlines()
{
    // OpenCV's C++ finder copies the picture into a framed one of its own; its C finder works in
    // the framed buffer itself, from the same starts. It marks the boundaries it follows with
    // numbers of its own: ink stays non-zero, paper zero. Its chains through the pixel centres
    // only mark where each outline along the pixel edges begins; that outline measures the shape,
    // so that a line one pixel wide has the area of its pixels. They are asked for as chain codes,
    // whose origin is the chain's first point: a byte a step instead of a point, and no bounding
    // box, which on a photo's many specks halves the finder's time.
    //
    // Outlines are listed, not nested: to nest them the finder searches, for every outline, the
    // outlines sharing one of its 127 marks, which on dense ink (a page of noise) makes its time
    // grow with the square of the outlines. Listed, it hands them newest first; reversed, they
    // come in the order of the picture's rows, each shape before the holes inside it.
    CvMat image = cvMat(framed_);
    cv::MemStorage storage(cvCreateMemStorage());
    CvSeq* first = nullptr;
    cvFindContours(
        &image, storage, &first, sizeof(CvChain), CV_RETR_LIST, CV_CHAIN_CODE, cvPoint(-1, -1));
    cv::threshold(framed_, framed_, 0, 255, cv::THRESH_BINARY);

    std::vector<InkOutline> found;
    for (CvSeq* chain = first; chain != nullptr; chain = chain->h_next) {
        InkOutline shape;
        const CvPoint start = reinterpret_cast<const CvChain*>(chain)->origin;
        shape.start = { start.x, start.y };
        shape.hole = CV_IS_SEQ_HOLE(chain);
        found.push_back(shape);
    }
    std::reverse(found.begin(), found.end());
    // A walk only reads the mask, so the outlines are measured side by side: on a photo's
    // thousands of specks every core takes its share. A failure reaches the caller as thrown.
    const int count = static_cast<int>(found.size());
    cv::parallel_for_(
        cv::Range(0, count),
        [&](const cv::Range& shapes) {
            for (int i = shapes.start; i < shapes.end; ++i)
                measure_outline(ink_, found[static_cast<std::size_t>(i)]);
        },
        std::max(1, count / OUTLINES_PER_TASK));
    return found;
}

} // namespace plumvera

#include "processing/trace.h"

#include "ink_rules.h"
#include "processing/error.h"
#include "processing/pixel_outline.h"
#include "processing/row_bands.h"
#include "processing/smooth_outline.h"
#include "processing/svg_document.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <vector>

namespace plumvera {

namespace {

void append_number(std::string& out, int value)
{
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

void append_point(std::string& out, const cv::Point& point)
{
    append_number(out, point.x);
    out += ',';
    append_number(out, point.y);
}

// Ink as 1, paper as 0, for the pixels of one row, with the row's ends mirrored as OpenCV's
// default border does (BORDER_REFLECT_101).
void ink_row(const std::uint8_t* gray, int width, std::uint8_t* padded)
{
    for (int x = 0; x < width; ++x)
        padded[x + 1] = gray[x] < INK_BELOW ? 1 : 0;
    padded[0] = padded[1 + cv::borderInterpolate(-1, width, cv::BORDER_REFLECT_101)];
    padded[width + 1] = padded[1 + cv::borderInterpolate(width, width, cv::BORDER_REFLECT_101)];
}

// The 3 x 3 blur's kernel is (1 2 1)^T (1 2 1) / 16. On a picture of 0 and 255 it gives
// 255 x k / 16 for a weighted count k of ink neighbours, which is above 127 exactly when k is 8
// or more (OpenCV rounds 127.5 up): the blur and re-threshold in one pass over the gray levels.
constexpr int LEAST_WEIGHTED_INK = 8;

class CleanBand : public cv::ParallelLoopBody
{
public:
    CleanBand(const cv::Mat& gray, cv::Mat& ink)
        : gray_(gray)
        , ink_(ink)
    { }

    void operator()(const cv::Range& rows) const override
    {
        const int width = gray_.cols;
        const int height = gray_.rows;
        std::vector<std::uint8_t> padded(3 * static_cast<std::size_t>(width + 2));
        std::vector<std::uint8_t> across(3 * static_cast<std::size_t>(width));
        std::uint8_t* row_ink[3];
        std::uint8_t* row_sum[3];
        for (int i = 0; i < 3; ++i) {
            row_ink[i] = padded.data() + static_cast<std::size_t>(i) * (width + 2);
            row_sum[i] = across.data() + static_cast<std::size_t>(i) * width;
        }
        auto horizontal = [&](int y, int slot) {
            const int source = cv::borderInterpolate(y, height, cv::BORDER_REFLECT_101);
            ink_row(gray_.ptr<std::uint8_t>(source), width, row_ink[slot]);
            const std::uint8_t* in = row_ink[slot];
            std::uint8_t* sum = row_sum[slot];
            for (int x = 0; x < width; ++x)
                sum[x] = static_cast<std::uint8_t>(in[x] + 2 * in[x + 1] + in[x + 2]);
        };
        horizontal(rows.start - 1, 0);
        horizontal(rows.start, 1);
        for (int y = rows.start; y < rows.end; ++y) {
            horizontal(y + 1, 2);
            const std::uint8_t* above = row_sum[0];
            const std::uint8_t* centre = row_sum[1];
            const std::uint8_t* below = row_sum[2];
            std::uint8_t* out = ink_.ptr<std::uint8_t>(y);
            for (int x = 0; x < width; ++x)
                out[x] = above[x] + 2 * centre[x] + below[x] >= LEAST_WEIGHTED_INK ? 255 : 0;
            std::rotate(row_sum, row_sum + 1, row_sum + 3);
            std::rotate(row_ink, row_ink + 1, row_ink + 3);
        }
    }

private:
    const cv::Mat& gray_;
    cv::Mat& ink_;
};

} // namespace

cv::Mat cleaned_ink(const cv::Mat& gray)
{
    CV_Assert(gray.type() == CV_8UC1);
    cv::Mat ink(gray.size(), CV_8UC1);
    if (gray.empty())
        return ink;
    cv::parallel_for_(cv::Range(0, gray.rows), CleanBand(gray, ink), row_bands(gray.rows));
    return ink;
}

namespace {

void append_subpath(std::string& path_data, const std::vector<cv::Point>& points)
{
    if (!path_data.empty())
        path_data += ' ';
    path_data += "M ";
    append_point(path_data, points.front());
    for (std::size_t i = 1; i < points.size(); ++i) {
        path_data += " L ";
        append_point(path_data, points[i]);
    }
    path_data += " Z";
}

} // namespace

TraceResult trace(const cv::Mat& working, const std::optional<CropBox>& box)
{
    CV_Assert(working.type() == CV_8UC1);
    cv::Mat source = working;
    if (box) {
        if (!box_fits(*box, working.cols, working.rows))
            throw Error("the crop box does not fit the image");
        source = working(cv::Rect(box->x0, box->y0, box->width(), box->height()));
    }

    TraceResult result;
    cv::threshold(source, result.bitmap, INK_BELOW - 1, 255, cv::THRESH_BINARY);
    const cv::Mat ink = cleaned_ink(source);

    const int width = source.cols;
    const int height = source.rows;
    const double area_limit
        = smallest_shape_area(static_cast<double>(width) * static_cast<double>(height));

    std::vector<InkOutline> kept;
    for (const InkOutline& shape : ink_outlines(ink))
        if (shape.area >= area_limit)
            kept.push_back(shape);
    std::string path_data;
    for (const std::vector<cv::Point>& polygon : smooth_outlines(source, ink, kept)) {
        append_subpath(path_data, polygon);
        ++result.subpaths;
    }
    result.document = document_text(width, height, path_data);
    return result;
}

} // namespace plumvera

#include "trace.h"

#include "svg_document.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <vector>

namespace plumvera {

namespace {

constexpr double INK_THRESHOLD = 128; // levels below are ink
constexpr double RETHRESHOLD = 127; // blurred levels above are ink
constexpr double AREA_FLOOR = 6;
constexpr double AREA_FRACTION = 8e-06;
constexpr double SIMPLIFICATION = 0.0015;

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

} // namespace

TraceResult trace(const cv::Mat& working, const std::optional<CropBox>& box)
{
    CV_Assert(working.type() == CV_8UC1);
    cv::Mat source = working;
    if (box) {
        if (!box_fits(*box, working.cols, working.rows))
            throw std::invalid_argument("the crop box does not fit the image");
        source = working(cv::Rect(box->x0, box->y0, box->width(), box->height()));
    }

    TraceResult result;
    cv::threshold(source, result.bitmap, INK_THRESHOLD - 1, 255, cv::THRESH_BINARY);
    // The inverted bitmap in one pass: the same pixels as bitwise_not of the bitmap.
    cv::Mat ink;
    cv::threshold(source, ink, INK_THRESHOLD - 1, 255, cv::THRESH_BINARY_INV);
    // Blur and re-threshold: specks of one or two pixels vanish, pinholes in ink fill. The blur
    // writes to its own image: in place, OpenCV takes a path several times slower.
    cv::Mat blurred;
    cv::GaussianBlur(ink, blurred, cv::Size(3, 3), 0);
    cv::threshold(blurred, ink, RETHRESHOLD, 255, cv::THRESH_BINARY);
    blurred.release();

    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    cv::findContours(ink, contours, hierarchy, cv::RETR_TREE, cv::CHAIN_APPROX_TC89_KCOS);
    ink.release();

    const int width = source.cols;
    const int height = source.rows;
    const double area_limit = std::max(
        AREA_FLOOR, static_cast<double>(width) * static_cast<double>(height) * AREA_FRACTION);

    std::string path_data;
    std::vector<cv::Point> simplified;
    for (const auto& contour : contours) {
        if (cv::contourArea(contour) < area_limit)
            continue;
        cv::approxPolyDP(contour, simplified, SIMPLIFICATION * cv::arcLength(contour, true), true);
        if (simplified.size() < 2)
            continue;
        if (!path_data.empty())
            path_data += ' ';
        path_data += "M ";
        append_point(path_data, simplified.front());
        for (std::size_t i = 1; i < simplified.size(); ++i) {
            path_data += " L ";
            append_point(path_data, simplified[i]);
        }
        path_data += " Z";
        ++result.subpaths;
    }
    result.document = document_text(width, height, path_data);
    return result;
}

} // namespace plumvera

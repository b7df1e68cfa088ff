#include "preview/display_image.h"

#include "tone/block_average.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace plumvera {

cv::Mat resize_for_display(const cv::Mat& image, cv::Size size)
{
    if (image.size() == size)
        return image.clone();
    cv::Mat source = image;
    const int factor = std::min(image.cols / size.width, image.rows / size.height);
    if (factor >= 2) {
        // Averaging exact blocks of factor x factor pixels is OpenCV's fast path; the fewer than
        // factor columns and rows left over at the right and bottom edges are not shown.
        const cv::Size reduced_size(image.cols / factor, image.rows / factor);
        const cv::Mat whole_blocks
            = image(cv::Rect(0, 0, reduced_size.width * factor, reduced_size.height * factor));
        cv::Mat reduced;
        if (image.type() == CV_8UC1)
            reduced = average_blocks(image, factor);
        else
            cv::resize(whole_blocks, reduced, reduced_size, 0, 0, cv::INTER_AREA);
        source = reduced;
        if (source.size() == size)
            return source;
    }
    cv::Mat scaled;
    cv::resize(source, scaled, size, 0, 0, cv::INTER_LANCZOS4);
    return scaled;
}

cv::Mat scale_to_height(const cv::Mat& image, int height)
{
    const int width
        = std::max(1, static_cast<int>(static_cast<long long>(image.cols) * height / image.rows));
    cv::Mat scaled;
    cv::resize(image, scaled, cv::Size(width, height), 0, 0, cv::INTER_LANCZOS4);
    return scaled;
}

} // namespace plumvera

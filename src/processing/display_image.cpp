#include "display_image.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace plumvera {

cv::Mat resize_for_display(const cv::Mat& image, cv::Size size)
{
    if (image.size() == size)
        return image.clone();
    cv::Mat source = image;
    const int factor = std::min(image.cols / size.width, image.rows / size.height);
    if (factor >= 2) {
        cv::Mat reduced;
        cv::resize(image, reduced, cv::Size(image.cols / factor, image.rows / factor), 0, 0,
            cv::INTER_AREA);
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

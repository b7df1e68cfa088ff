#include "processing/display_image.h"

#include "wide_vectors.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace plumvera {

namespace {

PLUMVERA_WIDE_VECTORS void add_row(const std::uint8_t* row, std::uint32_t* sums, int count)
{
    for (int x = 0; x < count; ++x)
        sums[x] += row[x];
}

// The mean of each factor x factor block of a gray image, rounded: OpenCV's area reduction for a
// whole factor, but in one banded pass over the rows on every core. A preview of a 48-megapixel
// photo reads 48 MB here on every slider change.
cv::Mat average_blocks(const cv::Mat& gray, int factor)
{
    const cv::Size reduced(gray.cols / factor, gray.rows / factor);
    cv::Mat out(reduced, CV_8UC1);
    const std::uint32_t area
        = static_cast<std::uint32_t>(factor) * static_cast<std::uint32_t>(factor);
    cv::parallel_for_(cv::Range(0, reduced.height), [&](const cv::Range& rows) {
        const int width = reduced.width * factor;
        std::vector<std::uint32_t> sums(static_cast<std::size_t>(width));
        for (int y = rows.start; y < rows.end; ++y) {
            std::fill(sums.begin(), sums.end(), 0u);
            for (int k = 0; k < factor; ++k)
                add_row(gray.ptr<std::uint8_t>(y * factor + k), sums.data(), width);
            auto* dst = out.ptr<std::uint8_t>(y);
            for (int x = 0; x < reduced.width; ++x) {
                std::uint32_t block = 0;
                for (int k = 0; k < factor; ++k)
                    block += sums[static_cast<std::size_t>(x * factor + k)];
                dst[x] = static_cast<std::uint8_t>((block + area / 2) / area);
            }
        }
    });
    return out;
}

} // namespace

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

#include "tone/block_average.h"

#include "wide_vectors.h"

#include <cstdint>
#include <vector>

namespace plumvera {

namespace {

PLUMVERA_WIDE_VECTORS void add_row(const std::uint8_t* row, std::uint32_t* sums, int count)
{
    for (int x = 0; x < count; ++x)
        sums[x] += row[x];
}

} // namespace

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

} // namespace plumvera

#include "transparency.h"

#include "core/row_bands.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace plumvera {

namespace {

constexpr int ALPHA = 3;

// The largest level of a channel: full ink, full opacity.
double full_level(int depth)
{
    switch (depth) {
    case CV_8U:
        return 255.0;
    case CV_16U:
        return 65535.0;
    default:
        return 1.0; // floating point
    }
}

// Rounded to the nearest level; out-of-range and undefined floating-point values are held to
// the range.
std::uint8_t rounded_level(double level)
{
    if (!(level > 0))
        return 0;
    return level < 255.0 ? static_cast<std::uint8_t>(level + 0.5) : 255;
}

template <typename Level> void lay_on_white(const cv::Mat& bgra, cv::Mat& rgb, double full)
{
    cv::parallel_for_(
        cv::Range(0, bgra.rows),
        [&](const cv::Range& rows) {
            for (int y = rows.start; y < rows.end; ++y) {
                const Level* in = bgra.ptr<Level>(y);
                std::uint8_t* out = rgb.ptr<std::uint8_t>(y);
                for (int x = 0; x < bgra.cols; ++x, in += 4, out += 3) {
                    const double alpha = static_cast<double>(in[ALPHA]) / full;
                    for (int channel = 0; channel < 3; ++channel) {
                        const double colour = static_cast<double>(in[2 - channel]) / full;
                        const double level = 255.0 * (alpha * colour + (1.0 - alpha));
                        out[channel] = rounded_level(level);
                    }
                }
            }
        },
        row_bands(bgra.rows));
}

// The lowest and highest alpha, read in place: a copy of the channel would cost a quarter of
// the picture again.
template <typename Level> std::pair<double, double> alpha_range(const cv::Mat& bgra)
{
    double lowest = static_cast<double>(bgra.ptr<Level>(0)[ALPHA]);
    double highest = lowest;
    for (int y = 0; y < bgra.rows; ++y) {
        const Level* in = bgra.ptr<Level>(y);
        for (int x = 0; x < bgra.cols; ++x, in += 4) {
            const auto alpha = static_cast<double>(in[ALPHA]);
            lowest = std::min(lowest, alpha);
            highest = std::max(highest, alpha);
        }
    }
    return { lowest, highest };
}

} // namespace

bool has_transparency(const cv::Mat& bgra)
{
    CV_Assert(bgra.channels() == 4);
    if (bgra.empty())
        return false;
    std::pair<double, double> range;
    switch (bgra.depth()) {
    case CV_8U:
        range = alpha_range<std::uint8_t>(bgra);
        break;
    case CV_16U:
        range = alpha_range<std::uint16_t>(bgra);
        break;
    case CV_32F:
        range = alpha_range<float>(bgra);
        break;
    case CV_64F:
        range = alpha_range<double>(bgra);
        break;
    default:
        CV_Error(cv::Error::StsUnsupportedFormat, "unsupported depth of a transparent picture");
    }
    return range.first < full_level(bgra.depth()) && range.second > 0;
}

cv::Mat on_white_paper(const cv::Mat& bgra)
{
    CV_Assert(bgra.channels() == 4);
    cv::Mat rgb(bgra.size(), CV_8UC3);
    const double full = full_level(bgra.depth());
    switch (bgra.depth()) {
    case CV_8U:
        lay_on_white<std::uint8_t>(bgra, rgb, full);
        break;
    case CV_16U:
        lay_on_white<std::uint16_t>(bgra, rgb, full);
        break;
    case CV_32F:
        lay_on_white<float>(bgra, rgb, full);
        break;
    case CV_64F:
        lay_on_white<double>(bgra, rgb, full);
        break;
    default:
        CV_Error(cv::Error::StsUnsupportedFormat, "unsupported depth of a transparent picture");
    }
    return rgb;
}

} // namespace plumvera

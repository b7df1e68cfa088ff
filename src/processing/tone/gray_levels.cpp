#include "tone/gray_levels.h"

#include "level_counts.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace plumvera {

Histogram histogram_of(const cv::Mat& gray)
{
    CV_Assert(gray.type() == CV_8UC1);
    Histogram histogram {};
    std::mutex merge;
    cv::parallel_for_(
        cv::Range(0, gray.rows),
        [&](const cv::Range& rows) {
            LevelCounts counts;
            for (int y = rows.start; y < rows.end; ++y)
                counts.add_row(gray.ptr<std::uint8_t>(y), gray.cols);
            const std::lock_guard lock(merge);
            counts.add_to(histogram);
        },
        std::max(1, gray.rows / 256));
    return histogram;
}

Histogram histogram_on_sheet(const cv::Mat& gray, const Sheet& sheet)
{
    if (sheet.is_whole_picture())
        return histogram_of(gray);
    Histogram histogram {};
    const std::vector<SheetSpan> spans = sheet_spans(sheet, gray.size());
    std::mutex merge;
    cv::parallel_for_(
        cv::Range(0, gray.rows),
        [&](const cv::Range& rows) {
            LevelCounts counts;
            for (int y = rows.start; y < rows.end; ++y) {
                const SheetSpan span = spans[static_cast<std::size_t>(y)];
                if (span.last > span.first)
                    counts.add_row(gray.ptr<std::uint8_t>(y) + span.first, span.last - span.first);
            }
            const std::lock_guard lock(merge);
            counts.add_to(histogram);
        },
        std::max(1, gray.rows / 256));
    return histogram;
}

} // namespace plumvera

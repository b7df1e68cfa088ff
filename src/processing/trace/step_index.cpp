#include "step_index.h"

#include <iterator>

namespace plumvera {

StepsByPlace::StepsByPlace(const std::vector<EdgeStep>& steps)
{
    cells_.reserve(2 * steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i)
        for (const cv::Point pixel : { steps[i].ink, steps[i].paper })
            cells_.emplace_back(cell_of(pixel.x, pixel.y), static_cast<std::uint32_t>(i));
    std::sort(cells_.begin(), cells_.end());
}

std::vector<std::size_t> StepsByPlace::within(const std::vector<cv::Rect>& boxes) const
{
    std::vector<std::uint64_t> keys;
    for (const cv::Rect& box : boxes)
        for (int y = cell_index(box.y); y <= cell_index(box.y + box.height - 1); ++y)
            for (int x = cell_index(box.x); x <= cell_index(box.x + box.width - 1); ++x)
                keys.push_back(key_of(x, y));
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::vector<std::size_t> found;
    for (const std::uint64_t key : keys) {
        auto at = std::lower_bound(cells_.begin(), cells_.end(), std::make_pair(key, 0u));
        for (; at != cells_.end() && at->first == key; ++at)
            found.push_back(at->second);
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

StepsByEnd::StepsByEnd(const std::vector<EdgeStep>& steps)
{
    ends_.reserve(steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i)
        ends_.emplace_back(key_of(steps[i].end.x, steps[i].end.y), static_cast<std::uint32_t>(i));
    std::sort(ends_.begin(), ends_.end());
}

std::vector<cv::Rect> changed_boxes(
    const std::vector<cv::Point>& before, const std::vector<cv::Point>& after)
{
    using Side = std::pair<std::pair<int, int>, std::pair<int, int>>;
    const auto sides_of = [](const std::vector<cv::Point>& polygon) {
        std::vector<Side> sides;
        sides.reserve(polygon.size());
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            const cv::Point a = polygon[i];
            const cv::Point b = polygon[(i + 1) % polygon.size()];
            const std::pair<int, int> p { a.x, a.y };
            const std::pair<int, int> q { b.x, b.y };
            sides.push_back(p < q ? Side { p, q } : Side { q, p });
        }
        std::sort(sides.begin(), sides.end());
        return sides;
    };
    const std::vector<Side> old_sides = sides_of(before);
    const std::vector<Side> new_sides = sides_of(after);
    std::vector<Side> differing;
    std::set_symmetric_difference(old_sides.begin(), old_sides.end(), new_sides.begin(),
        new_sides.end(), std::back_inserter(differing));
    std::vector<cv::Rect> boxes;
    boxes.reserve(differing.size());
    for (const auto& [p, q] : differing) {
        // The pixels whose centres the side passes by, and their neighbours.
        const int left = std::min(p.first, q.first) - 2;
        const int top = std::min(p.second, q.second) - 2;
        const int right = std::max(p.first, q.first) + 2;
        const int bottom = std::max(p.second, q.second) + 2;
        boxes.emplace_back(left, top, right - left, bottom - top);
    }
    return boxes;
}

} // namespace plumvera

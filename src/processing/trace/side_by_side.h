#pragma once

// How the stages of smoothing share their work between the cores.

#include <opencv2/core/utility.hpp>

#include <cstddef>
#include <vector>

namespace plumvera {

// Does work(0) .. work(count - 1) side by side; a failure reaches the caller as thrown.
template <typename Work> void side_by_side(std::size_t count, const Work& work)
{
    cv::parallel_for_(cv::Range(0, static_cast<int>(count)), [&](const cv::Range& range) {
        for (int k = range.start; k < range.end; ++k)
            work(static_cast<std::size_t>(k));
    });
}

// What tasks done side by side found, joined outline by outline in the tasks' order.
template <typename Task, typename Found>
std::vector<Found> joined_by_outline(
    std::size_t outlines, const std::vector<Task>& tasks, Found Task::*found)
{
    std::vector<Found> joined(outlines);
    for (const Task& task : tasks)
        joined[task.outline].insert(
            joined[task.outline].end(), (task.*found).begin(), (task.*found).end());
    return joined;
}

} // namespace plumvera

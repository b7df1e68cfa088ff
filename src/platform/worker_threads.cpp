#include "platform/worker_threads.h"

#include <opencv2/core.hpp>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>

namespace plumvera {

namespace {

// Long enough for a busy machine to schedule every new thread, short enough that a pool which
// never gathers them all (a loop run on fewer threads than announced) does not hold up the start.
constexpr std::chrono::milliseconds GATHERING_TIME { 200 };

} // namespace

void start_worker_threads()
{
    const int threads = cv::getNumThreads();
    if (threads <= 1)
        return;
    std::mutex mutex;
    std::condition_variable arrival;
    int arrived = 0;
    const auto deadline = std::chrono::steady_clock::now() + GATHERING_TIME;
    // One part of the loop for each thread, and each part waits for the others: no thread can
    // take a second part, so the pool has to start them all.
    try {
        cv::parallel_for_(
            cv::Range(0, threads),
            [&](const cv::Range&) {
                std::unique_lock lock(mutex);
                ++arrived;
                arrival.notify_all();
                arrival.wait_until(lock, deadline, [&] { return arrived >= threads; });
            },
            threads);
    } catch (const std::exception&) {
        // No thread to be had even now: the loops run on those that started.
    }
}

} // namespace plumvera

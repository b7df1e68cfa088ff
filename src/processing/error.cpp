#include "processing/error.h"

#include <opencv2/core.hpp>

#include <new>

namespace plumvera {

namespace {

// The OpenCV function that refuses image sizes beyond its limits (2^30 pixels by default) before
// anything is allocated.
constexpr char SIZE_CHECK[] = "validateInputImageSize";

} // namespace

std::optional<std::string> size_failure_message(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return NOT_ENOUGH_MEMORY;
    } catch (const cv::Exception& e) {
        if (e.code == cv::Error::StsNoMem)
            return NOT_ENOUGH_MEMORY;
        if (e.func == SIZE_CHECK)
            return IMAGE_TOO_LARGE;
    } catch (...) { }
    return std::nullopt;
}

} // namespace plumvera

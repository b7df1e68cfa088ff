#include "core/error.h"

#include <opencv2/core.hpp>

#include <new>

namespace plumvera {

bool ran_out_of_memory(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return true;
    } catch (const cv::Exception& e) {
        return e.code == cv::Error::StsNoMem;
    } catch (...) {
        return false;
    }
}

std::string failure_words(const std::exception_ptr& failure)
{
    if (ran_out_of_memory(failure))
        return NOT_ENOUGH_MEMORY;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

} // namespace plumvera

#include "processing/error.h"

#include <opencv2/core.hpp>

#include <new>

namespace plumvera {

bool ran_out_of_memory(const std::exception_ptr& failure)
{
    try {
        // Needs a non-null failure: rethrowing an empty exception_ptr is undefined.
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return true;
    } catch (const cv::Exception& e) {
        return e.code == cv::Error::StsNoMem;
    } catch (...) {
        return false;
    }
}

} // namespace plumvera

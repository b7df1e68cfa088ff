#pragma once

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

namespace plumvera {

// The program's own errors: the message is meant for the user and names the cause.
class Error : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The user's words for the two ways an image's size fails.
inline constexpr char NOT_ENOUGH_MEMORY[] = "not enough memory for an image this large";
inline constexpr char IMAGE_TOO_LARGE[] = "the image dimensions are too large or invalid";

// The user's words for a failure that comes from an image's size: memory ran out, or OpenCV
// refused the image's dimensions. None for every other failure.
std::optional<std::string> size_failure_message(const std::exception_ptr& failure);

} // namespace plumvera

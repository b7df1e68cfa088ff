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

// The user's words for a failure that comes from an image's size: memory ran out, or OpenCV
// refused the image's dimensions. None for every other failure.
std::optional<std::string> size_failure_message(const std::exception_ptr& failure);

} // namespace plumvera

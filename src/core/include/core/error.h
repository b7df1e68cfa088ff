#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace plumvera {

// The program's own errors: the message is meant for the user and names the cause.
class Error : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The one failure any step can meet whatever its input, and the user's words for it.
inline constexpr char NOT_ENOUGH_MEMORY[] = "not enough memory for an image this large";

// True when the failure is memory running out: std::bad_alloc, or OpenCV's own out-of-memory
// error. Pictures too large to handle are refused by their declared sizes before any step, so no
// other failure is told by what threw it.
bool ran_out_of_memory(const std::exception_ptr& failure);

// A failure in words for a diagnostic line: memory running out in the user's words, any other
// exception as it says itself, "unknown error" for anything else.
std::string failure_words(const std::exception_ptr& failure);

} // namespace plumvera

#pragma once

#include "core/error.h"

#include <exception>
#include <iostream>
#include <string>

// Every line a failure writes to standard error names the event handler it happened in: the
// function that called guarded, as the compiler names it where the call stands, so the label
// cannot drift from the handler. (std::source_location would do the same, but not every compiler
// the program is built with has it yet; GCC, Clang and MSVC all have __builtin_FUNCTION.)

namespace handler_guard {

// The innermost guarded handler running on this thread; none outside every handler.
inline thread_local const char* running_handler = nullptr;

// Marks a handler as running for as long as it lives.
class RunningHandler
{
public:
    explicit RunningHandler(const char* name) noexcept
        : outer_(running_handler)
    {
        running_handler = name;
    }
    ~RunningHandler() { running_handler = outer_; }
    RunningHandler(const RunningHandler&) = delete;
    RunningHandler& operator=(const RunningHandler&) = delete;

private:
    const char* outer_;
};

} // namespace handler_guard

// A failure the window has shown, as one line on standard error for whoever watches it: labelled
// with the guarded handler it happened in, or else with the function that logs it.
inline void log_failure(std::string message, const char* caller = __builtin_FUNCTION()) noexcept
{
    try {
        for (char& c : message)
            if (c == '\n' || c == '\r')
                c = ' ';
        while (!message.empty() && message.back() == ' ')
            message.pop_back();
        const char* handler
            = handler_guard::running_handler ? handler_guard::running_handler : caller;
        std::cerr << "plumvera: " << handler << ": " << message << std::endl;
    } catch (...) { }
}

// Runs an event handler's body; an error ends the handler where it happened and is written as
// one line to standard error, labelled with the handler's name, and the window carries on. Call
// it in the handler's own body, not in a lambda: a lambda's name is only "operator()".
template <typename Body>
void guarded(Body&& body, const char* handler = __builtin_FUNCTION()) noexcept
{
    const handler_guard::RunningHandler running(handler);
    try {
        body();
    } catch (...) {
        // Putting the failure in words needs memory too, which may be what ran out.
        try {
            log_failure(plumvera::failure_words(std::current_exception()));
        } catch (...) { }
    }
}

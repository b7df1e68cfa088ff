#pragma once

#include "core/error.h"

#include <exception>
#include <iostream>
#include <string>

// A failure the window has shown, as one line on standard error for whoever watches it.
inline void log_failure(const char* handler, std::string message) noexcept
{
    try {
        for (char& c : message)
            if (c == '\n' || c == '\r')
                c = ' ';
        while (!message.empty() && message.back() == ' ')
            message.pop_back();
        std::cerr << "plumvera: " << handler << ": " << message << std::endl;
    } catch (...) { }
}

// Runs an event handler's body; an error ends the handler where it happened and is written as
// one line to standard error, and the window carries on.
template <typename Body> void guarded(const char* handler, Body&& body) noexcept
{
    try {
        body();
    } catch (...) {
        // Putting the failure in words needs memory too, which may be what ran out.
        try {
            log_failure(handler, plumvera::failure_words(std::current_exception()));
        } catch (...) { }
    }
}

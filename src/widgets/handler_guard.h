#pragma once

#include "processing/error.h"

#include <exception>
#include <iostream>
#include <string>
#include <utility>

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
        // Memory and image-size failures in the user's words, everything else as it says.
        std::string message = "unknown error";
        try {
            throw;
        } catch (const std::exception& e) {
            message = plumvera::ran_out_of_memory(std::current_exception())
                ? plumvera::NOT_ENOUGH_MEMORY
                : e.what();
        } catch (...) { }
        log_failure(handler, std::move(message));
    }
}

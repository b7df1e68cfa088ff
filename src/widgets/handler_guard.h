#pragma once

#include "processing/error.h"

#include <exception>
#include <iostream>
#include <string>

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
            message = plumvera::size_failure_message(std::current_exception()).value_or(e.what());
        } catch (...) { }
        for (char& c : message)
            if (c == '\n' || c == '\r')
                c = ' ';
        while (!message.empty() && message.back() == ' ')
            message.pop_back();
        std::cerr << "plumvera: " << handler << ": " << message << std::endl;
    }
}

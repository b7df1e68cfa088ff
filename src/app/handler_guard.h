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
        const std::exception_ptr failure = std::current_exception();
        std::string message = plumvera::size_failure_message(failure).value_or("unknown error");
        try {
            std::rethrow_exception(failure);
        } catch (const std::bad_alloc&) {
        } catch (const std::exception& e) {
            if (!plumvera::size_failure_message(failure))
                message = e.what();
        } catch (...) { }
        for (char& c : message)
            if (c == '\n' || c == '\r')
                c = ' ';
        while (!message.empty() && message.back() == ' ')
            message.pop_back();
        std::cerr << "plumvera: " << handler << ": " << message << std::endl;
    }
}

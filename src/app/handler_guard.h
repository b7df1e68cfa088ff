#pragma once

#include <exception>
#include <iostream>
#include <string>

// Runs an event handler's body; an error ends the handler where it happened and is written as
// one line to standard error, and the window carries on.
template <typename Body> void guarded(const char* handler, Body&& body) noexcept
{
    try {
        body();
    } catch (const std::exception& e) {
        std::string message = e.what();
        for (char& c : message)
            if (c == '\n' || c == '\r')
                c = ' ';
        while (!message.empty() && message.back() == ' ')
            message.pop_back();
        std::cerr << "plumvera: " << handler << ": " << message << std::endl;
    } catch (...) {
        std::cerr << "plumvera: " << handler << ": unknown error" << std::endl;
    }
}

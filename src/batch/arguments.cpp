/*
 * Collects the command line's arguments as UTF-8 strings, leaving out the program's name.
 */
#include "batch/arguments.h"

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>

std::vector<std::string> utf8_arguments(int, char**)
{
    std::vector<std::string> arguments;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr)
        return arguments;
    for (int i = 1; i < count; ++i) {
        // The length -1 makes the size include the terminating NUL, which is removed below.
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string text(size > 0 ? static_cast<std::size_t>(size) : 0u, '\0');
        if (size > 0)
            WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, text.data(), size, nullptr, nullptr);
        if (!text.empty())
            text.pop_back(); // the terminating NUL
        arguments.push_back(std::move(text));
    }
    // One call frees the array and its strings together.
    LocalFree(wide);
    return arguments;
}
#else
std::vector<std::string> utf8_arguments(int argc, char** argv)
{
    // Needs argc to be at least 1.
    return std::vector<std::string>(argv + 1, argv + argc);
}
#endif

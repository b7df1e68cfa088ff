// Diagnostics to the console that started the program; built on Windows only, uses no Qt.
#include "platform/console.h"

#include <cstdio>

#include <windows.h>

void attach_to_parent_console() noexcept
{
    // Started from Explorer there is no parent console, and standard error stays unused.
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    FILE* stream = nullptr;
    (void)freopen_s(&stream, "CONOUT$", "w", stderr);
}

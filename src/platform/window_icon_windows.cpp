// The window icon through user32; this file is built on Windows only and uses no Qt.
#include "platform/window_icon.h"

#include <windows.h>

void set_native_window_icon(std::uintptr_t native_window) noexcept
{
    try {
        constexpr int ICON_SIZE = 256;
        // The handle is never released: the icon is shown for the life of the process.
        HANDLE icon = LoadImageW(
            GetModuleHandleW(nullptr), PROGRAM_ICON_RESOURCE, IMAGE_ICON, ICON_SIZE, ICON_SIZE, 0);
        if (icon == nullptr)
            return;
        // The frame that carries the title bar: the window's parent where the toolkit nests its
        // window in one, otherwise the top-level window itself, as Qt's windows are.
        const HWND window = reinterpret_cast<HWND>(native_window);
        const HWND parent = GetParent(window);
        const HWND frame = parent != nullptr ? parent : window;
        SendMessageW(frame, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        SendMessageW(frame, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    } catch (...) { }
}

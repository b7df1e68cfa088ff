// The window icon through user32; this file is built on Windows only and uses no Qt.
#include "window_icon.h"

#include <windows.h>

void set_native_window_icon(
    std::uintptr_t native_window, const std::filesystem::path& icon_file) noexcept
{
    try {
        constexpr UINT ICON_IMAGE = 1; // IMAGE_ICON
        constexpr int ICON_SIZE = 256;
        constexpr UINT LOAD_FROM_FILE = 16; // LR_LOADFROMFILE
        constexpr UINT SET_ICON = 128; // WM_SETICON
        constexpr WPARAM BIG = 1; // ICON_BIG
        constexpr WPARAM SMALL = 0; // ICON_SMALL

        // The handle is never released: the icon is shown for the life of the process.
        HANDLE icon = LoadImageW(
            nullptr, icon_file.wstring().c_str(), ICON_IMAGE, ICON_SIZE, ICON_SIZE, LOAD_FROM_FILE);
        if (icon == nullptr)
            return;
        HWND frame = GetParent(reinterpret_cast<HWND>(native_window));
        SendMessageW(frame, SET_ICON, BIG, reinterpret_cast<LPARAM>(icon));
        SendMessageW(frame, SET_ICON, SMALL, reinterpret_cast<LPARAM>(icon));
    } catch (...) { }
}

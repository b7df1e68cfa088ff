#pragma once

#include <cstdint>
#include <filesystem>

// Windows only: sets the title-bar and task-bar icon of a native window from a Windows icon
// file, loaded at 256 x 256. Every failure is swallowed. Elsewhere the toolkit sets the icon.
void set_native_window_icon(
    std::uintptr_t native_window, const std::filesystem::path& icon_file) noexcept;

#pragma once

#include <cstdint>
#include <filesystem>

// Sets the title-bar and task-bar icon of a native window from a Windows icon file, loaded at
// 256 x 256. Does nothing on other systems; every failure is swallowed.
void set_native_window_icon(
    std::uintptr_t native_window, const std::filesystem::path& icon_file) noexcept;

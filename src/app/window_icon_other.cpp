#include "window_icon.h"

// Other systems take the window icon from the desktop entry; nothing to do here.
void set_native_window_icon(std::uintptr_t, const std::filesystem::path&) noexcept { }

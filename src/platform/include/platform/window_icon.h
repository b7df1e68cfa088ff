#pragma once

#include <cstdint>

// The name of the program's icon among the executable's own resources (src/app/plumvera.rc.in).
inline constexpr wchar_t PROGRAM_ICON_RESOURCE[] = L"IDI_ICON1";

// Windows only: sets the title-bar and task-bar icon of a native window to the executable's own
// icon, the one Explorer shows, loaded at 256 x 256. Every failure is swallowed (a program without
// the icon resource, as the tests are, keeps the system's). Elsewhere the toolkit sets the icon.
void set_native_window_icon(std::uintptr_t native_window) noexcept;

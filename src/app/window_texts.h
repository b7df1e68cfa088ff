#pragma once

#include "app/maker.h"
#include "platform/version.h"

// The window's title and the texts of its header and footer.

inline constexpr const char* VERSION_TEXT = plumvera::VERSION;
// "Ver. " and the version, then the maker's notice, studio, e-mail and web address.
inline constexpr const char* FOOTER_TEXT = PLUMVERA_FOOTER_TEXT;

inline constexpr char WINDOW_TITLE[] = "TERVASK \u2014 Plumvera";

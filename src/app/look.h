#pragma once

#include "app/maker.h"
#include "platform/version.h"

#include <QFont>

// The program's colours, fonts and texts, named once.

inline constexpr char C_BG[] = "#efefef";
inline constexpr char C_PANEL[] = "#f8f8f8";
inline constexpr char C_HEADER[] = "#efefef";
inline constexpr char C_FOOTER[] = "#383838";
inline constexpr char C_BORDER[] = "#cccccc";
inline constexpr char C_BTN[] = "#aaaaaa";
inline constexpr char C_BTN_HOV[] = "#777777";
inline constexpr char C_BTN_RUN[] = "#3a7d44";
inline constexpr char C_BTN_RUN_HOV[] = "#265c2e";
inline constexpr char C_TEXT[] = "#222222";
inline constexpr char C_TEXT2[] = "#777777";
inline constexpr char C_TITLE[] = "#444444";
inline constexpr char C_SLIDER_PROG[] = "#606060";
inline constexpr char C_CARD[] = "#ffffff";
inline constexpr char C_RECTCOL[] = "#e8a030";

inline constexpr char C_FOOTER_TEXT[] = "#999999";
// The light appearance's blue accent: selections, and the mark of the widget the keyboard is on.
inline constexpr char C_FOCUS[] = "#1f6aa5";
inline constexpr char C_ERROR[] = "#e06060";
inline constexpr char C_BTN_TEXT[] = "white";

// A font as family, size in pixels and weight; a missing family falls back to the system's
// matching sans or monospace face.
struct FontSpec
{
    const char* family;
    int pixel_size;
    bool bold;
};

inline constexpr FontSpec FONT_TITLE { "Helvetica", 12, true };
inline constexpr FontSpec FONT_LABEL { "Helvetica", 12, false };
inline constexpr FontSpec FONT_SMALL { "Helvetica", 11, false };
inline constexpr FontSpec FONT_BTN { "Helvetica", 12, true };
inline constexpr FontSpec FONT_FOOTER { "Helvetica", 11, false };
inline constexpr FontSpec FONT_MONO { "Courier New", 11, false };

inline constexpr FontSpec FONT_HEADER_FALLBACK { "Helvetica", 22, true };
inline constexpr FontSpec FONT_HEADER_TITLE { "Helvetica", 36, false };
inline constexpr FontSpec FONT_HEADER_VERSION { "Helvetica", 10, false };
inline constexpr FontSpec FONT_CAPTION { "Helvetica", 10, false };
inline constexpr FontSpec FONT_CANVAS_HINT { "Helvetica", 13, false };
inline constexpr FontSpec FONT_STATUS { "Helvetica", 12, false };

QFont make_font(const FontSpec& spec);

inline constexpr const char* VERSIO = plumvera::VERSION;
// "Ver. " and the version, then the maker's notice, studio, e-mail and web address.
inline constexpr const char* PEU = PLUMVERA_FOOTER_TEXT;

inline constexpr char WINDOW_TITLE[] = "TERVASK \u2014 Plumvera";

// The fixed light appearance with a blue accent, whatever the desktop's theme, and the stand-in
// fonts for families the machine lacks.
void apply_light_appearance();

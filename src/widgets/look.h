#pragma once

#include <QFont>

// The window's colours and fonts, named once.

// The window's surfaces.
inline constexpr char WINDOW_BACKGROUND[] = "#efefef";
inline constexpr char PANEL_BACKGROUND[] = "#f8f8f8";
inline constexpr char HEADER_BACKGROUND[] = "#efefef";
inline constexpr char FOOTER_BACKGROUND[] = "#383838";
inline constexpr char BORDER_COLOUR[] = "#cccccc";
// Buttons: "Obrir Imatge" in gray, the actions ("Vectoritzar", "Guardar SVG") in green.
inline constexpr char BUTTON_COLOUR[] = "#aaaaaa";
inline constexpr char BUTTON_HOVER_COLOUR[] = "#777777";
inline constexpr char ACTION_BUTTON_COLOUR[] = "#3a7d44";
inline constexpr char ACTION_BUTTON_HOVER_COLOUR[] = "#265c2e";
// Texts: the main one, and the quieter one of captions, hints and the status line at rest.
inline constexpr char TEXT_COLOUR[] = "#222222";
inline constexpr char QUIET_TEXT_COLOUR[] = "#777777";
inline constexpr char TITLE_COLOUR[] = "#444444";
inline constexpr char SLIDER_FILLED_COLOUR[] = "#606060";
inline constexpr char CARD_BACKGROUND[] = "#ffffff";
inline constexpr char SELECTION_OUTLINE_COLOUR[] = "#e8a030";

inline constexpr char FOOTER_TEXT_COLOUR[] = "#999999";
// The light appearance's blue accent: selections, and the mark of the widget the keyboard is on.
inline constexpr char FOCUS_COLOUR[] = "#1f6aa5";
inline constexpr char BUTTON_TEXT_COLOUR[] = "white";

// The status line's colours, by what its message says: a result the user asked for (in the
// actions' green), a failure, work under way, and what was opened.
inline constexpr const char* STATUS_SUCCESS_COLOUR = ACTION_BUTTON_COLOUR;
inline constexpr char STATUS_ERROR_COLOUR[] = "#e06060";
inline constexpr const char* STATUS_PROGRESS_COLOUR = QUIET_TEXT_COLOUR;
inline constexpr const char* STATUS_INFORMATION_COLOUR = QUIET_TEXT_COLOUR;

// A font as family, size in pixels and weight; a missing family falls back to the system's
// matching sans or monospace face.
struct FontStyle
{
    const char* family;
    int pixel_size;
    bool bold;
};

inline constexpr FontStyle FONT_TITLE { "Helvetica", 12, true };
inline constexpr FontStyle FONT_LABEL { "Helvetica", 12, false };
inline constexpr FontStyle FONT_SMALL { "Helvetica", 11, false };
inline constexpr FontStyle FONT_BTN { "Helvetica", 12, true };
inline constexpr FontStyle FONT_FOOTER { "Helvetica", 11, false };
inline constexpr FontStyle FONT_MONO { "Courier New", 11, false };

inline constexpr FontStyle FONT_HEADER_FALLBACK { "Helvetica", 22, true };
inline constexpr FontStyle FONT_HEADER_TITLE { "Helvetica", 36, false };
inline constexpr FontStyle FONT_HEADER_VERSION { "Helvetica", 10, false };
inline constexpr FontStyle FONT_CAPTION { "Helvetica", 10, false };
inline constexpr FontStyle FONT_CANVAS_HINT { "Helvetica", 13, false };
inline constexpr FontStyle FONT_STATUS { "Helvetica", 12, false };

QFont make_font(const FontStyle& style);

// The fixed light appearance with a blue accent, whatever the desktop's theme, and the stand-in
// fonts for families the machine lacks.
void apply_light_appearance();

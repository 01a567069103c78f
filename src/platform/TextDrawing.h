#pragma once

#include <string>
#include <string_view>

#include "common/Bitmap32.h"
#include "common/Geometry.h"

namespace lumivane {

// Text through the host's font system, for the overlays. Texts are single-byte (Windows-1252)
// as the package stores them; a line break (CR LF, LF or CR) starts a new line and lines
// never wrap. A face name the system does not have is replaced by its font mapper (on
// Linux fontconfig maps "Arial", "Tahoma", "Times New Roman" to metric-compatible faces).
//
// Sizes: points are taken at 96 pixels per inch, so a size is the same number of pixels on
// every machine and display.
struct TextFont {
    std::string Family;     // face name; empty takes the system's default face
    double PointSize = 0;   // used when PixelSize is 0
    int PixelSize = 0;      // the em height in pixels, when positive
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
};

// Text at sizes beyond this many pixels is drawn at this size: nothing larger fits a screen.
inline constexpr int MaxTextPixelSize = 2000;

// The em height in pixels the font is drawn with; 0 when the size is 0 or negative (such a
// font draws and measures nothing).
int TextPixelSize(const TextFont& font);

// The bounding box of the text laid out at (0,0): the widest line's advance and the lines'
// height. An empty size for an empty text or a font of size 0.
Size MeasureText(const TextFont& font, std::string_view text);

// The advance of a single-line text: how far the pen moves, trailing blanks included.
int MeasureAdvance(const TextFont& font, std::string_view text);

// Draws the text with the top-left corner of its bounding box at `at`, antialiased, in
// `color` (its alpha is the text's opacity). Only the pixels inside target change.
void DrawText(Bitmap32& target, Point at, const TextFont& font, std::string_view text, Color32 color);

// The names the user's locale gives: month 1..12 in full, weekday 1 = Monday .. 7 = Sunday
// abbreviated, as Windows-1252 text (characters outside it become '?').
std::string LocaleMonthName(int month);
std::string LocaleShortDayName(int weekday);
// The locale's first day of the week: 0 = Monday .. 6 = Sunday.
int LocaleFirstDayOfWeek();

}  // namespace lumivane

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/Bitmap32.h"
#include "common/Geometry.h"
#include "platform/TextDrawing.h"

namespace lumivane {

// How a caption label (and each text of the calendar) is drawn.
struct LabelStyle {
    Color32 FontColor = Rgb(0, 0, 0);
    Color32 BackColor = Rgb(255, 255, 255);
    bool Shadow = false;       // a black copy one pixel right and down, under the text
    bool Antialiased = false;  // supersampled rendering
    bool Transparent = true;   // no background box
    std::int32_t Anchor = 0;   // TAnchorPosition
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t StyleBits = 0;  // 1 underline, 2 bold, 4 italic, 8 strike-out
    std::int32_t Size = -1;      // points; -1 = 20
    bool SizeInPixels = false;   // Size is the em height in pixels instead
    std::string FontName;        // "" = "Verdana"
};

// The font a label style names.
TextFont LabelFont(const LabelStyle& style);

// Draws text onto target placed by the style's anchor and offsets; returns the output
// rectangle: the measured text, a blank wider when antialiased, and one "A" height taller
// per line when antialiased. An opaque label first fills that rectangle grown by 5 pixels
// on every side with the background colour. Lines never wrap; whatever lies outside the
// target is clipped.
Rect DrawLabelText(Bitmap32& target, std::string_view text, const LabelStyle& style);

// Renders one line at twice the font's size and reduces it 2 x 2, blending the result at
// (x, y) in the colour's RGB with the colour's alpha as master alpha. Returns the size of
// the reduced line (also when it lies outside the target and nothing is drawn). Only the
// part that lands inside the target is rendered, so memory stays within the target's size.
Size RenderTextAA(Bitmap32& target, int x, int y, std::string_view line, Color32 color, const TextFont& font);

}  // namespace lumivane

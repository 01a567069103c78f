#pragma once

#include <string>
#include <string_view>

#include "common/Bitmap32.h"
#include "common/Geometry.h"
#include "platform/TextDrawing.h"

namespace lumivane {

// A small HTML subset laid out with word wrap, for the RSS box. The mark-up is UTF-8 (as
// feeds give it); the font's family is Latin-1 like every face name of the package. What
// is promised: <b>, <big> (the base size plus 2 points), <br /> and <BR> (tag names in any
// case), a carriage return breaks the line and a line feed is dropped, the usual character
// entities (&amp; &quot; &lt; &gt; &nbsp; &copy; &reg; &trade; &euro; &sect; &para; &permil;
// &mdash; and the rest of HTML's), links in their own colour. Further HTML is laid out as a
// rich-text engine does (paragraphs, lists, italics); pictures and other resources are
// never loaded.
struct MarkupFont {
    TextFont Font;
    bool Antialiased = true;
};

// The size the mark-up takes when wrapped at `width` pixels: the widest line and the height.
Size MeasureMarkup(std::string_view markup, const MarkupFont& font, int width);

// Draws the mark-up wrapped inside `rect` (its width wraps, its height clips) onto target, in
// `color`, links in `linkColor`. Only pixels inside target change.
void DrawMarkup(Bitmap32& target, const Rect& rect, std::string_view markup, const MarkupFont& font, Color32 color,
                Color32 linkColor);

}  // namespace lumivane

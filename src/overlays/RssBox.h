#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/Bitmap32.h"
#include "common/Geometry.h"
#include "overlays/BitmapOverlay.h"
#include "package/Trailer.h"

namespace lumivane {

// How the RSS box looks, from the package trailer.
struct RssBoxStyle {
    std::int32_t Position = 5;  // TOverlayPosition 0..6; any other value puts the box at (0, 0)
    std::int32_t Margin = 0;
    bool TransparentBox = false;  // no panel, only the text
    bool Antialiased = true;
    bool Shadow = false;
    Color32 FontColor = Rgb(0, 0, 0);
    std::string FontName;  // Latin-1
    bool Italic = false;
    bool Bold = false;
    std::int32_t FontSize = 10;  // points
};

RssBoxStyle RssBoxStyleFromTrailer(const TPackageTrailer& trailer);

// The box's mark-up: the title bold and one size larger, a line break, the description;
// blanks and control characters trimmed from both ends.
std::string RssBoxMarkup(std::string_view title, std::string_view description);

// Lays out one feed item for a frame of `frame` size: the panel into `back` and the text
// with its own alpha into `text`, both placed on the frame. The text block aims at a 5 : 2
// shape and never grows below the bottom margin. A frame too small for a box leaves both
// overlays empty.
void ComposeRssBox(Size frame, std::string_view title, std::string_view description, const RssBoxStyle& style,
                   TBitmapOverlay& back, TBitmapOverlay& text);

}  // namespace lumivane

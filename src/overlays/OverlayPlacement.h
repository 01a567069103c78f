#pragma once

#include <cstdint>
#include <string_view>

#include "common/Geometry.h"

namespace lumivane {

class TOverlayDataProvider;

// Where the clock, the calendar and the RSS box sit.
enum TOverlayPosition : std::int32_t {
    opCentre = 0,
    opTopLeft = 1,
    opTopRight = 2,
    opTopCentre = 3,
    opBottomLeft = 4,
    opBottomRight = 5,
    opBottomCentre = 6,
    opRandom = 7,  // one of 0..6, chosen anew at every slide (clock and calendar only)
};

// Where the logo and the caption label sit; offsets count from the named edges. 6 and any
// larger value is the centre.
enum TAnchorPosition : std::int32_t {
    apTopLeft = 0,
    apTopRight = 1,
    apTopCentre = 2,
    apBottomLeft = 3,
    apBottomRight = 4,
    apBottomCentre = 5,
    apCentre = 6,
};

// The top-left corner of an object of `object` size anchored on a frame of `frame` size.
// Offsets push a centred object right and down.
Point AnchorPlacement(std::int32_t anchor, Size frame, Size object, std::int32_t offsetX, std::int32_t offsetY);

// The top-left corner of an object in corner `position` (0..6), `spacing` pixels from the
// edges it is placed against.
Point CornerPlacement(std::int32_t position, Size frame, Size object, std::int32_t spacing);

// The anchor code of an anchor word of the update description ("top-left", "center", ...),
// matched after trimming blanks and lowering case; any other word gives bottom-left.
std::int32_t AnchorFromWord(std::string_view word);

// The size/position mode of an item from the update description's size and position
// words; -1 means the saver's own setting.
std::int32_t SizeModeFromWords(std::string_view imageSize, std::string_view position);

// A random corner 0..6 that differs from the corner the other overlay stored under
// `otherKey` in the provider's shared values (a missing or non-numeric value counts as -1);
// the choice is stored under `ownKey`.
std::int32_t PickRandomCorner(TOverlayDataProvider& provider, std::string_view ownKey, std::string_view otherKey);

}  // namespace lumivane

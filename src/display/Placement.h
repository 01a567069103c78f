#pragma once

#include "common/Geometry.h"

namespace lumivane {

// Where a picture of w x h goes on a screen of W x H. All rectangles are in screen pixels
// and may reach beyond the screen (they are clipped when drawn).

// The largest rectangle of the picture's aspect inside the screen, centred. The long side
// takes the screen's size and the other is rounded (halves to even); the offsets are
// truncated halves of the free space. Any size of 0 gives the whole screen.
Rect FitInsideRect(int screenWidth, int screenHeight, int pictureWidth, int pictureHeight);

// The smallest rectangle of the picture's aspect that covers the screen, centred; its left
// or top may be negative. Any size of 0 gives the whole screen.
Rect CoverRect(int screenWidth, int screenHeight, int pictureWidth, int pictureHeight);

// The size and position modes of the setting Stretch and the item's SizeMode:
//   0 fit, centred            1 stretch to the screen       2 unchanged, centred
//   3 unchanged, random       4 fit only if too big, centred
//   5 fit only if too big, random                           6 fill (overflow cut), centred
//   anything else: fit inside, placed at random in the free space.
// Modes 0 and 6 use the truncating arithmetic of their own, mode 4 FitInsideRect. The
// random modes draw from lumivane::Random, x before y. An empty picture gives the whole
// screen.
Rect PlacePicture(int mode, int screenWidth, int screenHeight, int pictureWidth, int pictureHeight);

// The size of the rectangle PlacePicture gives, without drawing any random number: what a
// decoder needs to know to decode the picture no larger than it is shown.
Size PlacedPictureSize(int mode, int screenWidth, int screenHeight, int pictureWidth, int pictureHeight);

}  // namespace lumivane

#pragma once

#include "common/Bitmap32.h"

namespace lumivane {

// Recovers a text overlay's own transparency from two identical renderings, one on opaque
// black and one on opaque white. Per pixel of the common area (the smallest width and
// height of the three bitmaps), with k on black and w on white:
//   alpha = (k.red - w.red - 1) mod 256, which is 255 - (w.red - k.red) for every pixel a
//   renderer can produce: 255 where both agree, 0 where the backgrounds show unchanged;
//   colour = k * 255 / alpha per channel (low 8 bits), or black when alpha is 0.
// The result is an ordinary (not premultiplied) picture, antialiased edges and shadows
// included. Pixels of destination outside the common area are left alone.
void ExtractAlpha(Bitmap32& destination, const Bitmap32& onBlack, const Bitmap32& onWhite);

}  // namespace lumivane

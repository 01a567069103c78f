#pragma once

#include <cmath>

#include "common/Geometry.h"

namespace lumivane {

// Rounding as the effect tables use it: nearest() sends halves to the even neighbour
// (the default rounding mode of the FPU), Ceil and Floor round up and down.
inline int Nearest(double x) { return static_cast<int>(std::nearbyint(x)); }
inline int CeilInt(double x) { return static_cast<int>(std::ceil(x)); }
inline int FloorInt(double x) { return static_cast<int>(std::floor(x)); }

// Keeps a rectangle's left and top at or above 0 and its right and bottom at or below the
// picture's size. An edge that lies wholly outside stays inverted, which draws nothing.
inline Rect ClampToPicture(Rect r, int width, int height)
{
    if (r.Left < 0)
        r.Left = 0;
    if (r.Top < 0)
        r.Top = 0;
    if (r.Right > width)
        r.Right = width;
    if (r.Bottom > height)
        r.Bottom = height;
    return r;
}

}  // namespace lumivane

#pragma once

#include <span>

#include "common/Bitmap32.h"
#include "common/Geometry.h"

namespace lumivane {

// Solid fills of the shapes the backgrounds are built from. A pixel belongs to a shape
// when its centre (x + 0.5, y + 0.5) lies inside it, left and top edges included, right and
// bottom edges excluded; so shapes that share an edge neither overlap nor leave a gap.
// Every fill clips to the target and replaces the pixels (no blending).

struct PointF {
    double X = 0;
    double Y = 0;
};

// A polygon by the even-odd rule; any number of corners, self-intersecting ones included.
void FillPolygon(Bitmap32& target, std::span<const PointF> corners, Color32 color);

// The ellipse inscribed in the box (left, top, right, bottom); an empty box draws nothing.
void FillEllipse(Bitmap32& target, const Rect& box, Color32 color);

// The rectangle itself, clipped.
void FillSolidRect(Bitmap32& target, const Rect& rect, Color32 color);

}  // namespace lumivane

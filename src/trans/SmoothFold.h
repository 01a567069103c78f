#pragma once

#include <cstdint>

#include "common/Bitmap32.h"
#include "common/Geometry.h"

namespace lumivane {

// A moving edge that uncovers the new image behind it, driven by MsClock. Each Step moves
// the edge to where it belongs at that moment and reports in DstRect the part of the
// picture to paint with the new image, in place (SrcRect equals DstRect):
//   - FromStart: the whole rectangle between the start position and the edge;
//   - otherwise: only the band swept since the previous Step.
// ThickX and ThickY are added to the right and bottom of that rectangle, so a vertical
// edge with ThickY = H uncovers full-height bands. Both rectangles are all zeros while
// the edge (and its previous position) lies outside the picture.
class TSmoothFold {
public:
    // `bitmap` is the picture being uncovered; only its size is kept. A Duration of 0 or
    // less puts the edge at its final position on the first Step.
    void Init(int x0, int y0, int duration, int x1, int y1, int thickX, int thickY, const Bitmap32& bitmap,
              bool fromStart);
    void Init(int x0, int y0, int duration, int x1, int y1, int thickX, int thickY, int width, int height,
              bool fromStart);

    // Returns whether the edge is still moving.
    bool Step();

    int Width = 0;
    int Height = 0;
    int X1 = 0;
    int Y1 = 0;
    std::uint32_t StartTime = 0;
    std::uint32_t EndTime = 0;
    std::uint32_t LastTime = 0;
    int X0 = 0;
    int Y0 = 0;
    bool FromStart = false;
    float PrevX = 0;
    float PrevY = 0;
    float X = 0;
    float Y = 0;
    int ThickX = 0;
    int ThickY = 0;
    Rect DstRect;
    Rect SrcRect;
};

}  // namespace lumivane

#pragma once

#include "common/Geometry.h"

namespace lumivane {

// A bar that moves by a fixed step per frame over the picture, uncovering the new image
// in place under it. A negative size extends the bar to the left or upwards from its
// corner. Each Step reports the bar's current rectangle clamped to the picture (all zeros
// while the bar lies wholly outside) and then moves it on.
class TFold {
public:
    void Init(int x, int y, int barWidth, int barHeight, int steps, double dx, double dy, int width, int height);

    // Returns whether the bar has frames to go after this one. Once none are left the
    // rectangles keep their last values.
    bool Step();

    int Width = 0;
    int Height = 0;
    int StepsLeft = 0;
    double X = 0;
    double Y = 0;
    double BarWidth = 0;
    double BarHeight = 0;
    double DX = 0;
    double DY = 0;
    Rect DstRect;
    Rect SrcRect;
};

}  // namespace lumivane

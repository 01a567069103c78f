#pragma once

#include <cstdint>
#include <vector>

#include "common/Bitmap32.h"
#include "common/Geometry.h"

namespace lumivane {

// A strip of a source picture that moves linearly in time from a start offset to its
// final offset (0, 0 for the strips of the new picture). Step computes which part of the
// strip is in view and where, in single precision so slides can move by fractions of a
// pixel; the caller rounds.
class TSmoothSlide {
public:
    // Offsets in pixels; the strip [stripLeft, stripRight) x [stripTop, stripBottom) is in
    // the source's own coordinates. A duration of 0 or less puts the strip in its final
    // place at the first step. Times come from MsClock.
    void Init(float x0, float y0, std::int32_t duration, float x1, float y1, int stripLeft, int stripTop,
              int stripRight, int stripBottom, const Bitmap32& bitmap);

    // Moves to the offset of the current time and recomputes DstRect and SrcRect (both all
    // zeros when no part of the strip is in view). Returns whether the slide still moves.
    bool Step();

    int Width = 0;
    int Height = 0;
    std::uint32_t StartTime = 0;
    std::uint32_t EndTime = 0;
    float X0 = 0, Y0 = 0;
    float X = 0, Y = 0;
    float X1 = 0, Y1 = 0;
    int StripLeft = 0, StripRight = 0, StripTop = 0, StripBottom = 0;
    const Bitmap32* Bitmap = nullptr;
    RectF DstRect;
    RectF SrcRect;
};

// Which picture a slide strip shows.
enum class SlideSource { NewImage, OldImage };

// One strip of a slide effect: the strip of its picture, the start and end offsets and
// its duration in ms.
struct SlideStripSpec {
    Rect Strip;
    float FromX = 0, FromY = 0;
    std::int32_t Duration = 0;
    float ToX = 0, ToY = 0;
    SlideSource Source = SlideSource::NewImage;
};

// The strips of slide effect n (1..22) for a width x height picture and a transition of
// `duration` ms, in drawing order; empty for any other n. The moving edges of "Door Open"
// are not strips and are not listed.
std::vector<SlideStripSpec> SlideStrips(int n, int width, int height, std::int32_t duration);

}  // namespace lumivane

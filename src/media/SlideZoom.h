#pragma once

#include <cstdint>
#include <functional>

#include "common/Bitmap32.h"
#include "common/Draw.h"
#include "common/Geometry.h"

namespace lumivane {

// The package flags that make a still picture move while it is shown.
struct SlideZoomFlags {
    bool ZoomPan = false;     // zoom with a random drift
    bool ZoomRotate = false;  // zoom with a tilt
    bool Moves() const { return ZoomPan || ZoomRotate; }
};

// The slow zoom of one slide: the picture's rectangle grows from where it was placed
// towards ZoomEndRect (and turns towards ZoomAngle) over the slide's time. All motion is a
// function of MsClock time, never of the number of updates.
struct SlideZoomState {
    Rect ZoomStartRect;
    Rect ZoomEndRect;
    RectF ZoomRect;
    std::int32_t ZoomAngle = 0;      // degrees, the final tilt
    float ZoomCurrentAngle = 0;      // degrees
    std::uint32_t ZoomStartTime = 0; // MsClock
    std::uint32_t ZoomLastTick = 0;
};

// Sets up the motion of a picture placed at pictureRect on a target of targetHeight rows,
// starting at `now`. Draws from lumivane::Random: the growth, the drift (ZoomPan) and the
// tilt (ZoomRotate), in this order.
SlideZoomState PrepareSlideZoom(const Rect& pictureRect, int targetHeight, SlideZoomFlags flags, std::uint32_t now);

// How far along its way (in the slide interval's milliseconds) the motion is `elapsed` ms
// into a slide of intervalMs: it eases in over the first second and out over the last one
// when the slide lasts 2 s or more, and stops at intervalMs - 1000 (no limit below 1 s).
// After its slide's time the motion stays where the slide's end left it.
std::int64_t SlideZoomProgress(std::int64_t elapsed, std::int32_t intervalMs);

// UpdateSlideZoom: ZoomRect and ZoomCurrentAngle at `now`.
void UpdateSlideZoom(SlideZoomState& zoom, std::int32_t intervalMs, std::uint32_t now);

// Whether the picture still moves at `now`: the motion ends with its slide's time.
bool SlideZoomRunning(const SlideZoomState& zoom, SlideZoomFlags flags, std::int32_t intervalMs, std::uint32_t now);

// The map from ImageFrame to the screen: the tilt about the frame's centre (ZoomRotate),
// the uniform scale of ZoomRect to ZoomStartRect, and the move to ZoomRect's corner. With
// ZoomRotate the frame carries a one-pixel transparent ring, which lies just outside the
// rectangle.
AffineTransform SlideZoomTransform(const SlideZoomState& zoom, Size imageFrame, SlideZoomFlags flags);

// The part of ImageFrame whose pixels are all opaque: everything inside the transparent
// ring of a tilting picture, or the whole frame; empty when some pixel there is not opaque.
// The frame does not change during its slide, so this is found once.
Rect OpaqueImageArea(const Bitmap32& imageFrame, SlideZoomFlags flags);

// One frame of the slide zoom in software: the background, then the picture through the
// transform (blended), or unscaled at its place when the picture does not move. target
// takes the background's size. When every target pixel samples only opaqueArea of the
// frame (OpaqueImageArea; empty: unknown), the picture hides the background entirely and
// is drawn alone, with the same pixels.
void DrawSlideZoomFrame(Bitmap32& target, const Bitmap32& background, const Bitmap32& imageFrame,
                        const SlideZoomState& zoom, SlideZoomFlags flags, const Rect& opaqueArea = {});
// The same over a background of backgroundSize that copyBackground makes target into (a
// background of one colour needs no pixels of its own).
void DrawSlideZoomFrame(Bitmap32& target, Size backgroundSize, const std::function<void(Bitmap32&)>& copyBackground,
                        const Bitmap32& imageFrame, const SlideZoomState& zoom, SlideZoomFlags flags,
                        const Rect& opaqueArea = {});

}  // namespace lumivane

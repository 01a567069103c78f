#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "trans/ShapeFill.h"
#include "trans/TransitionContext.h"

namespace lumivane {

// Rounding as the effect tables write it. Values are clamped far outside any picture
// first, so a clock that jumps cannot overflow the conversion.
inline int CeilToInt(double value) { return static_cast<int>(std::ceil(std::clamp(value, -1e9, 1e9))); }
inline int FloorToInt(double value) { return static_cast<int>(std::floor(std::clamp(value, -1e9, 1e9))); }
// nearest(): halves go to the even neighbour (the default rounding mode).
inline int NearestToInt(double value) { return static_cast<int>(std::nearbyint(std::clamp(value, -1e9, 1e9))); }

// The transition's duration in ms as the divisor of the progress (never 0).
inline double DurationForProgress(const TransitionContext& t) { return std::max<std::int32_t>(1, t.Duration()); }
// Milliseconds since `start` on the wrapping 32-bit clock.
inline double ElapsedMs(const TransitionContext& t, std::uint32_t start) { return static_cast<double>(t.Now() - start); }

// Draws the new picture's `rect` into the frame and the accumulated picture.
void DrawNewRect(TransitionContext& t, const Rect& rect);

// a minus b as at most four rectangles (the bands above and below b and the parts left
// and right of it); returns how many it wrote to `out`.
int SubtractRect(const Rect& a, const Rect& b, Rect out[4]);

// Uncovers the new picture through a mask built afresh every frame (the ellipse, shape
// and random cell effects).
//
// The accumulated picture does the working picture's job: everything a mask covered in
// an earlier frame is already the new picture there, so a frame draws only the runs its
// mask adds to the previous frame's mask, straight from the new picture. The frames shown
// are those of a working picture that collects every mask, but a frame costs one
// BeginFrame plus the pixels that changed.
class MaskReveal {
public:
    explicit MaskReveal(TransitionContext& t);

    // This frame's mask; empty at the start of every frame.
    SpanMask& Mask() { return m_current; }

    // BeginFrame; the new picture inside what this frame's mask adds; PresentFrame. Then
    // the mask becomes the previous one and an empty mask is ready for the next frame.
    void PresentFrame();

private:
    TransitionContext& m_t;
    SpanMask m_current;
    SpanMask m_previous;
    MaskDifference m_difference;
};

}  // namespace lumivane

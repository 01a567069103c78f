#include "trans/SmoothSlide.h"

#include <algorithm>

#include "common/Clock.h"

namespace lumivane {

namespace {

// One axis of a strip [a, b) shown at offset `offset`: where it lands, which part of the
// strip that is, and whether any of it is in view.
struct Extent {
    float DstFrom, DstTo, SrcFrom, SrcTo;
    bool Visible;
};

Extent AxisExtent(int a, int b, float offset)
{
    if (offset >= 0)
        return {a + offset, static_cast<float>(b), static_cast<float>(a), b - offset, b >= a + offset};
    return {static_cast<float>(a), b + offset, a - offset, static_cast<float>(b), a <= b + offset};
}

}  // namespace

void TSmoothSlide::Init(float x0, float y0, std::int32_t duration, float x1, float y1, int stripLeft, int stripTop,
                        int stripRight, int stripBottom, const Bitmap32& bitmap)
{
    Bitmap = &bitmap;
    Width = bitmap.Width();
    Height = bitmap.Height();
    X0 = X = x0;
    Y0 = Y = y0;
    X1 = x1;
    Y1 = y1;
    StripLeft = stripLeft;
    StripTop = stripTop;
    StripRight = stripRight;
    StripBottom = stripBottom;
    StartTime = MsClock();
    // A non-positive duration means "already there": the slide ends where it starts.
    EndTime = StartTime + static_cast<std::uint32_t>(std::max<std::int32_t>(duration, 0));
    DstRect = SrcRect = RectF{};
}

bool TSmoothSlide::Step()
{
    // Elapsed and total time as unsigned differences, so a clock that wraps past 2^32 ms
    // during the slide does not end it early.
    const std::uint32_t elapsed = MsClock() - StartTime;
    const std::uint32_t span = EndTime - StartTime;
    const bool running = elapsed < span;
    if (!running) {
        X = X1;
        Y = Y1;
    } else {
        X = X0 + (X1 - X0) * static_cast<float>(elapsed) / static_cast<float>(span);
        Y = Y0 + (Y1 - Y0) * static_cast<float>(elapsed) / static_cast<float>(span);
    }
    const Extent h = AxisExtent(StripLeft, StripRight, X);
    const Extent v = AxisExtent(StripTop, StripBottom, Y);
    if (h.Visible && v.Visible) {
        DstRect = {std::min(h.DstFrom, h.DstTo), std::min(v.DstFrom, v.DstTo), std::max(h.DstFrom, h.DstTo),
                   std::max(v.DstFrom, v.DstTo)};
        SrcRect = {std::min(h.SrcFrom, h.SrcTo), std::min(v.SrcFrom, v.SrcTo), std::max(h.SrcFrom, h.SrcTo),
                   std::max(v.SrcFrom, v.SrcTo)};
    } else {
        DstRect = SrcRect = RectF{};
    }
    return running;
}

}  // namespace lumivane

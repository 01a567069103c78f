// Effects 103..114: the new picture, or its halves or quarters, grows from a point or an
// edge to its place. Each part is a TZoom whose destination rectangle moves and grows
// linearly in time while a fixed source rectangle is stretched into it. The accumulated
// picture keeps the old picture, so every frame shows the zooms over the old picture.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/Clock.h"
#include "common/Draw.h"
#include "trans/EffectRounding.h"
#include "trans/Effects.h"
#include "trans/TransitionContext.h"

namespace lumivane {

namespace {

// A destination rectangle moving and growing linearly from its start to its final value;
// Step returns false once the time is up, leaving the last rectangles in place.
class TZoom {
public:
    void Init(int x0, int y0, int width0, int height0, std::int32_t duration, double x1, double y1, double width1,
              double height1, const Rect& source, int width, int height)
    {
        Width = width;
        Height = height;
        X = X0 = x0;
        Y = Y0 = y0;
        RectWidth = Width0 = width0;
        RectHeight = Height0 = height0;
        X1 = x1;
        Y1 = y1;
        Width1 = width1;
        Height1 = height1;
        Source = source;
        StartTime = LastTime = MsClock();
        EndTime = StartTime + static_cast<std::uint32_t>(duration);
    }

    bool Step()
    {
        const std::uint32_t now = MsClock();
        const std::uint32_t span = EndTime - StartTime;
        const std::uint32_t elapsed = now - StartTime;
        LastTime = now;
        if (static_cast<std::int32_t>(span) <= 0 || elapsed >= span)
            return false;
        const double t = double(elapsed) / span;
        X = X0 + (X1 - X0) * t;
        Y = Y0 + (Y1 - Y0) * t;
        RectWidth = Width0 + (Width1 - Width0) * t;
        RectHeight = Height0 + (Height1 - Height0) * t;
        DstRect = {Nearest(X), Nearest(Y), Nearest(X + RectWidth), Nearest(Y + RectHeight)};
        SrcRect = Source;
        return true;
    }

    int Width = 0, Height = 0;
    double X = 0, Y = 0, RectWidth = 0, RectHeight = 0;
    double X1 = 0, Y1 = 0, Width1 = 0, Height1 = 0;
    double X0 = 0, Y0 = 0, Width0 = 0, Height0 = 0;
    Rect Source;
    Rect DstRect, SrcRect;
    std::uint32_t StartTime = 0, EndTime = 0, LastTime = 0;
};

// One zoom in units of the picture: a value v of a start or final coordinate stands for
// v * L / 4 where L is W or H, evaluated with integer division as the table does (W div 2
// for 2, W div 4 for 1, W2 + W div 4 for 3, W for 4), and 5 stands for L - L div 2, the
// size of the second half. The final size and the source are given in the same units.
struct ZoomSpec {
    int StartX, StartY, StartW, StartH;   // start rectangle
    int FinalX, FinalY, FinalW, FinalH;   // final rectangle
    int SrcL, SrcT, SrcR, SrcB;           // source rectangle
};

struct ZoomSet {
    int Count;
    ZoomSpec Zooms[4];
};

// Quarters of the picture: 0, L div 4, L div 2, L div 2 + L div 4, L; and L - L div 2.
int QuarterOf(int v, int length)
{
    switch (v) {
    case 0: return 0;
    case 1: return length / 4;
    case 2: return length / 2;
    case 3: return length / 2 + length / 4;
    case 5: return length - length / 2;
    default: return length;
    }
}

constexpr ZoomSet kZooms[] = {
    {},
    {1, {{2, 2, 0, 0, 0, 0, 4, 4, 0, 0, 4, 4}}},  // 103 Zoom In
    {1, {{0, 0, 0, 0, 0, 0, 4, 4, 0, 0, 4, 4}}},  // 104 Zoom From Up Left
    {1, {{4, 0, 0, 0, 0, 0, 4, 4, 0, 0, 4, 4}}},  // 105 Zoom From Up Right
    {1, {{0, 4, 0, 0, 0, 0, 4, 4, 0, 0, 4, 4}}},  // 106 Zoom From Bottom Left
    {1, {{4, 4, 0, 0, 0, 0, 4, 4, 0, 0, 4, 4}}},  // 107 Zoom From Bottom Right
    {1, {{0, 0, 0, 4, 0, 0, 4, 4, 0, 0, 4, 4}}},  // 108 Zoom From Left
    {1, {{0, 0, 4, 0, 0, 0, 4, 4, 0, 0, 4, 4}}},  // 109 Zoom From Up
    {1, {{4, 0, 0, 4, 0, 0, 4, 4, 0, 0, 4, 4}}},  // 110 Zoom From Right
    {1, {{0, 4, 4, 0, 0, 0, 4, 4, 0, 0, 4, 4}}},  // 111 Zoom From Bottom
    {2,
     {{0, 0, 0, 4, 0, 0, 2, 4, 0, 0, 2, 4},
      {4, 0, 0, 4, 2, 0, 5, 4, 2, 0, 4, 4}}},  // 112 Zoom Door Close Horizontal
    {2,
     {{0, 0, 4, 0, 0, 0, 4, 2, 0, 0, 4, 2},
      {0, 4, 4, 0, 0, 2, 4, 5, 0, 2, 4, 4}}},  // 113 Zoom Door Close Vertical
    {4,
     {{1, 1, 0, 0, 0, 0, 2, 2, 0, 0, 2, 2},
      {3, 1, 0, 0, 2, 0, 5, 2, 2, 0, 4, 2},
      {1, 3, 0, 0, 0, 2, 2, 5, 0, 2, 2, 4},
      {3, 3, 0, 0, 2, 2, 5, 5, 2, 2, 4, 4}}},  // 114 Quattro Zoom In
};

// The second half (or the right and bottom quarters) ends at W2 with the width W - W2 of
// its source (W2 .. W): with W2 as its width it would end one pixel short of the edge when
// W is odd, leaving the last column old and squeezing the half by a pixel throughout.
std::vector<TZoom> BuildZooms(const TransitionContext& t, int n)
{
    const int W = t.Width, H = t.Height;
    std::vector<TZoom> zooms;
    const ZoomSet& set = kZooms[n];
    zooms.resize(set.Count);
    for (int i = 0; i < set.Count; ++i) {
        const ZoomSpec& s = set.Zooms[i];
        const Rect source{QuarterOf(s.SrcL, W), QuarterOf(s.SrcT, H), QuarterOf(s.SrcR, W), QuarterOf(s.SrcB, H)};
        zooms[i].Init(QuarterOf(s.StartX, W), QuarterOf(s.StartY, H), QuarterOf(s.StartW, W),
                      QuarterOf(s.StartH, H), t.Duration(), QuarterOf(s.FinalX, W), QuarterOf(s.FinalY, H),
                      QuarterOf(s.FinalW, W), QuarterOf(s.FinalH, H), source, W, H);
    }
    return zooms;
}

}  // namespace

void DoZoom(TransitionContext& t, int n)
{
    if (n < 1 || n > 12)
        return;
    std::vector<TZoom> zooms = BuildZooms(t, n);
    for (;;) {
        t.BeginFrame();
        bool running = false;
        for (TZoom& zoom : zooms) {
            running = zoom.Step() || running;
            const Rect dst = zoom.DstRect.Intersected(t.Scratch.BoundsRect());
            if (dst.IsEmpty() || zoom.SrcRect.IsEmpty())
                continue;
            StretchDraw(t.Scratch, zoom.DstRect, t.NewImage, zoom.SrcRect, DrawMode::Opaque);
            t.SrcRect = t.DstRect = dst;
            t.DrawScratchPart(false);
        }
        if (running)
            t.PresentFrame();
        if (!running || t.StopRequested())
            break;
        t.SleepToNextFrame(1);
    }
}

}  // namespace lumivane

// Effects 65..68: an edge uncovers the new picture while the one-pixel line of the new
// picture at the edge is stretched over everything still ahead of it, as if the picture
// were being pulled out of that line.

#include <algorithm>
#include <cstring>

#include "trans/EffectRounding.h"
#include "trans/Effects.h"
#include "trans/SmoothFold.h"
#include "trans/TransitionContext.h"

namespace lumivane {

namespace {

// The edge in parts of the picture (0 or 1 of W and H) and which side of it is ahead.
struct LineDropSpec {
    int X0, Y0, X1, Y1;    // start and end, in picture lengths
    bool Vertical;         // the edge is a column (moves along x) or a row
    bool AheadIsAfter;     // the area ahead lies right of / below the edge
};

constexpr LineDropSpec kLineDrops[] = {
    {},
    {0, 0, 1, 0, true, true},    // 65 Line Drop From Right
    {1, 0, 0, 0, true, false},   // 66 Line Drop From Left
    {0, 0, 0, 1, false, true},   // 67 Line Drop From Bottom
    {0, 1, 0, 0, false, false},  // 68 Line Drop From Up
};

void DrawNew(TransitionContext& t, const Rect& src, const Rect& dst)
{
    if (dst.IsEmpty() || src.IsEmpty())
        return;
    t.SrcRect = src;
    t.DstRect = dst;
    t.DrawNewPart();
}

// The line of the new picture at the edge, stretched over the part of the picture ahead
// of the edge. A one-pixel line stretched is that line repeated, so it is written straight
// into the frame: a column as a fill of each row, a row as a copy into each row. It does
// not enter the accumulated picture; the frame is told where it drew, so the next frame
// starts from the accumulated picture there. Nothing is drawn when the line lies outside.
void DrawStretchedLine(TransitionContext& t, const LineDropSpec& s, const TSmoothFold& edge)
{
    const int W = t.Width, H = t.Height;
    Bitmap32& frame = t.Frame;
    const Bitmap32& picture = t.NewImage;
    if (s.Vertical) {
        const int x = Nearest(edge.X);
        if (x < 0 || x >= W)
            return;
        const Rect ahead = s.AheadIsAfter ? Rect{x, 0, W, H} : Rect{0, 0, x, H};
        if (ahead.IsEmpty())
            return;
        for (int y = 0; y < H; ++y) {
            Color32* row = frame.Row(y);
            std::fill(row + ahead.Left, row + ahead.Right, picture.Row(y)[x]);
        }
        t.MarkFrameChanged(ahead);
    } else {
        const int y = Nearest(edge.Y);
        if (y < 0 || y >= H)
            return;
        const Rect ahead = s.AheadIsAfter ? Rect{0, y, W, H} : Rect{0, 0, W, y};
        if (ahead.IsEmpty())
            return;
        const Color32* line = picture.Row(y);
        for (int row = ahead.Top; row < ahead.Bottom; ++row)
            std::memcpy(frame.Row(row), line, sizeof(Color32) * W);
        t.MarkFrameChanged(ahead);
    }
}

}  // namespace

void DoLineDrop(TransitionContext& t, int n)
{
    if (n < 1 || n > 4)
        return;
    const LineDropSpec& s = kLineDrops[n];
    const int W = t.Width, H = t.Height;
    TSmoothFold edge;
    edge.Init(s.X0 * W, s.Y0 * H, t.Duration(), s.X1 * W, s.Y1 * H, s.Vertical ? 0 : W, s.Vertical ? H : 0, W, H,
              false);
    while (edge.Step() && !t.StopRequested()) {
        t.BeginFrame();
        DrawNew(t, edge.SrcRect, edge.DstRect);
        DrawStretchedLine(t, s, edge);
        t.PresentFrame();
        t.SleepToNextFrame(2);
    }
}

}  // namespace lumivane

// Box, ellipse and polygon mask effects (69..95).
//
// The box effects draw rectangles of the new picture directly; the ellipse and shape
// effects describe each frame's mask as shapes and leave the drawing to MaskReveal.
// In the tables W, H are the picture's size, W2 = W div 2, H2 = H div 2, p the progress
// (elapsed / duration, may pass 1 on the last frame), a(v) = Ceil(v * p).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <numbers>

#include "trans/Effects.h"
#include "trans/MaskReveal.h"
#include "trans/ShapeFill.h"
#include "trans/TransitionContext.h"

namespace lumivane {

namespace {

constexpr std::uint32_t FrameSleepMs = 2;
constexpr int MaxShapeDelayMs = 100;

bool HasPicture(const TransitionContext& t) { return t.Width > 0 && t.Height > 0; }

// --- Box Out, Box In -----------------------------------------------------------------

// The box's half height for a half width d: the picture's aspect ratio, rounded.
int BoxHalfHeight(const TransitionContext& t, int d)
{
    return NearestToInt(static_cast<double>(t.Height) / t.Width * d);
}

}  // namespace

// A centred box of the picture's aspect ratio grows to the full picture. Each frame
// draws only the band by which the box grew; the accumulated picture holds the rest.
void DoBoxOut(TransitionContext& t, int)
{
    if (!HasPicture(t))
        return;
    const int halfWidth = t.Width / 2;
    const int halfHeight = t.Height / 2;
    const Rect picture{0, 0, t.Width, t.Height};
    const double duration = DurationForProgress(t);
    const std::uint32_t start = t.Now();
    Rect drawn{};  // the box of the previous frame, all new picture by now
    int d = 1;
    while (d < halfWidth && !t.StopRequested()) {
        t.BeginFrame();
        d = CeilToInt(halfWidth / duration * ElapsedMs(t, start));
        const int g = BoxHalfHeight(t, d);
        Rect box = Rect{halfWidth - d, halfHeight - g, halfWidth + d, halfHeight + g}.Intersected(picture);
        if (box.IsEmpty())
            box = Rect{};
        Rect parts[4];
        const int count = SubtractRect(box, drawn, parts);
        for (int i = 0; i < count; ++i)
            DrawNewRect(t, parts[i]);
        if (!box.IsEmpty())
            drawn = box;
        t.PresentFrame();
        t.SleepToNextFrame(FrameSleepMs);
    }
}

// The old picture shrinks to the centre as a box of the picture's aspect ratio. The box
// only ever shrinks, so each frame draws the band between the last box and this one.
void DoBoxIn(TransitionContext& t, int)
{
    if (!HasPicture(t))
        return;
    const int halfWidth = t.Width / 2;
    const int halfHeight = t.Height / 2;
    const double duration = DurationForProgress(t);
    const std::uint32_t start = t.Now();
    Rect oldPart{0, 0, t.Width, t.Height};  // outside it the frame is all new picture
    int d = halfWidth;
    while (d > 0 && !t.StopRequested()) {
        t.BeginFrame();
        const int e = CeilToInt(halfWidth / duration * ElapsedMs(t, start));
        d = halfWidth - e;
        const int g = BoxHalfHeight(t, d);
        Rect box = Rect{e, halfHeight - g, halfWidth + d, halfHeight + g}.Intersected(oldPart);
        if (box.IsEmpty())
            box = Rect{};
        Rect parts[4];
        const int count = SubtractRect(oldPart, box, parts);
        for (int i = 0; i < count; ++i)
            DrawNewRect(t, parts[i]);
        oldPart = box;
        t.PresentFrame();
        t.SleepToNextFrame(FrameSleepMs);
    }
}

// --- Ellipses ------------------------------------------------------------------------

namespace {

enum class EllipseGrowth {
    Out,           // a centred ellipse grows past the corners
    In,            // the outside of a centred ellipse that shrinks to nothing
    FromNearEdge,  // grows from the middle of the left or top edge
    FromFarEdge,   // grows from the middle of the right or bottom edge
};

struct EllipseVariant {
    EllipseGrowth Growth;
    bool Vertical;  // the edge ellipses: grows along y instead of x
};

// Indexed by n - 1 (effects 71..76).
constexpr EllipseVariant EllipseVariants[] = {
    {EllipseGrowth::Out, false},           // 71 Ellipse Out
    {EllipseGrowth::In, false},            // 72 Ellipse In
    {EllipseGrowth::FromNearEdge, false},  // 73 Ellipse From Left
    {EllipseGrowth::FromFarEdge, false},   // 74 Ellipse From Right
    {EllipseGrowth::FromNearEdge, true},   // 75 Ellipse From Up
    {EllipseGrowth::FromFarEdge, true},    // 76 Ellipse From Bottom
};

void BuildEllipseMask(SpanMask& mask, const EllipseVariant& variant, int W, int H, double f)
{
    const int W2 = W / 2;
    const int H2 = H / 2;
    if (variant.Growth == EllipseGrowth::Out || variant.Growth == EllipseGrowth::In) {
        // The rounded rectangle with corners of the picture's size is an ellipse as long
        // as it is smaller than the picture; at s = 0.75 it holds the picture's corners.
        const double s = variant.Growth == EllipseGrowth::Out ? 0.75 * f : 0.75 * (1 - f);
        const int dx = CeilToInt(W * s);
        const int dy = CeilToInt(H * s);
        mask.AddRoundRect({W2 - dx, H2 - dy, W2 + dx, H2 + dy}, W, H);
        if (variant.Growth == EllipseGrowth::Out)
            mask.IntersectRect({0, 0, W, H});
        else
            mask.XorRect({0, 0, W, H});
        return;
    }

    // The edge ellipses, written along the axis they grow on (length L) and across it
    // (length K): during the first two thirds an ellipse centred on the edge grows to
    // reach the far edge; then the shape is a rectangle whose corner rounding shrinks to
    // nothing at the end.
    const int L = variant.Vertical ? H : W;
    const int K = variant.Vertical ? W : H;
    const bool far = variant.Growth == EllipseGrowth::FromFarEdge;
    const double m = 1.5 * f;
    int alongFrom = 0;
    int alongTo = 0;
    int alongCorner = 0;
    int acrossCorner = 0;
    if (m < 1) {
        const int reach = CeilToInt((L + 1) * m);
        alongFrom = far ? L + 1 - reach : -reach;
        alongTo = far ? L + 1 + reach : reach;
        alongCorner = L + 1;
        acrossCorner = K;
    } else {
        const double straightening = (m - 1) * 2;
        alongFrom = far ? 0 : -L - 1;
        alongTo = far ? 2 * L + 2 : L + 1;
        alongCorner = std::max(0, L + 1 - CeilToInt((L + 1) * straightening));
        acrossCorner = std::max(0, K - CeilToInt(K * straightening));
    }
    if (variant.Vertical) {
        mask.AddRoundRect({0, alongFrom, K + 1, alongTo}, acrossCorner, alongCorner);
        mask.IntersectRect({0, 0, K, L + 1});
    } else {
        mask.AddRoundRect({alongFrom, 0, alongTo, K + 1}, alongCorner, acrossCorner);
        mask.IntersectRect({0, 0, L + 1, K});
    }
}

}  // namespace

void DoEllipse(TransitionContext& t, int n)
{
    if (!HasPicture(t) || n < 1 || n > static_cast<int>(std::size(EllipseVariants)))
        return;
    const EllipseVariant& variant = EllipseVariants[n - 1];
    MaskReveal reveal(t);
    const double duration = DurationForProgress(t);
    const std::uint32_t start = t.Now();
    double p = 0;
    while (p < 1 && !t.StopRequested()) {
        p = ElapsedMs(t, start) / duration;
        BuildEllipseMask(reveal.Mask(), variant, t.Width, t.Height, p);
        reveal.PresentFrame();
        t.SleepToNextFrame(FrameSleepMs);
    }
}

// --- Triangle shapes -----------------------------------------------------------------

namespace {

// What a shape needs to know about the frame.
struct ShapeFrame {
    int W;
    int H;
    int W2;
    int H2;
    double p;
    int Step;  // the Chaos Star's triangle counter, 1..256

    int a(double v) const { return CeilToInt(v * p); }
    Point C() const { return {W2, H2}; }
};

using ShapeBuilder = void (*)(const ShapeFrame&, SpanMask&);

constexpr int ChaosStar = 9;
constexpr int ChaosStarTriangles = 256;

// Indexed by n - 1 (effects 77..95). Every row adds its triangles to the frame's mask.
constexpr ShapeBuilder ShapeBuilders[] = {
    // 77 Diagonal Unfold From Up Left
    [](const ShapeFrame& s, SpanMask& m) { m.AddTriangle({0, 0}, {0, s.a(2 * s.H)}, {s.a(2 * s.W), 0}); },
    // 78 Diagonal Unfold From Up Right
    [](const ShapeFrame& s, SpanMask& m) { m.AddTriangle({s.W, 0}, {s.W, s.a(2 * s.H)}, {s.W - s.a(2 * s.W), 0}); },
    // 79 Diagonal Unfold From Bottom Right
    [](const ShapeFrame& s, SpanMask& m) {
        m.AddTriangle({s.W, s.H}, {s.W, s.H - s.a(2 * s.H)}, {s.W - s.a(2 * s.W), s.H});
    },
    // 80 Diagonal Unfold From Bottom Left
    [](const ShapeFrame& s, SpanMask& m) { m.AddTriangle({0, s.H}, {0, s.H - s.a(2 * s.H)}, {s.a(2 * s.W), s.H}); },
    // 81 Propeller Clockwise
    [](const ShapeFrame& s, SpanMask& m) {
        m.AddTriangle({0, 0}, s.C(), {s.a(s.W), 0});
        m.AddTriangle({0, s.H}, s.C(), {0, s.H - s.a(s.H)});
        m.AddTriangle({s.W, s.H}, s.C(), {s.W - s.a(s.W), s.H});
        m.AddTriangle({s.W, 0}, s.C(), {s.W, s.a(s.H)});
    },
    // 82 Propeller Counter-Clockwise
    [](const ShapeFrame& s, SpanMask& m) {
        m.AddTriangle({s.W, 0}, s.C(), {s.W - s.a(s.W), 0});
        m.AddTriangle({0, 0}, s.C(), {0, s.a(s.H)});
        m.AddTriangle({0, s.H}, s.C(), {s.a(s.W), s.H});
        m.AddTriangle({s.W, s.H}, s.C(), {s.W, s.H - s.a(s.H)});
    },
    // 83 Clock: each quarter of the duration sweeps one edge, top, right, bottom, left.
    // The triangle of a finished quarter is already drawn, so only the current quarter's
    // triangles are needed.
    [](const ShapeFrame& s, SpanMask& m) {
        const Point C = s.C();
        if (s.p <= 0.25) {
            m.AddTriangle({0, 0}, C, {s.a(4 * s.W), 0});
        } else if (s.p <= 0.5) {
            m.AddTriangle({0, 0}, C, {s.W, 0});
            m.AddTriangle({s.W, 0}, C, {s.W, CeilToInt(4 * s.H * (s.p - 0.25))});
        } else if (s.p <= 0.75) {
            m.AddTriangle({s.W, 0}, C, {s.W, s.H});
            m.AddTriangle({s.W, s.H}, C, {s.W - CeilToInt(4 * s.W * (s.p - 0.5)), s.H});
        } else {
            m.AddTriangle({s.W, s.H}, C, {0, s.H});
            m.AddTriangle({0, s.H}, C, {0, s.H - CeilToInt(4 * s.H * (s.p - 0.75))});
        }
    },
    // 84 Clock Counter-Clockwise: left, bottom, right, top edge.
    [](const ShapeFrame& s, SpanMask& m) {
        const Point C = s.C();
        if (s.p <= 0.25) {
            m.AddTriangle({0, 0}, C, {0, s.a(4 * s.H)});
        } else if (s.p <= 0.5) {
            m.AddTriangle({0, 0}, C, {0, s.H});
            m.AddTriangle({0, s.H}, C, {CeilToInt(4 * s.W * (s.p - 0.25)), s.H});
        } else if (s.p <= 0.75) {
            m.AddTriangle({0, s.H}, C, {s.W, s.H});
            m.AddTriangle({s.W, s.H}, C, {s.W, s.H - CeilToInt(4 * s.H * (s.p - 0.5))});
        } else {
            m.AddTriangle({s.W, s.H}, C, {s.W, 0});
            m.AddTriangle({s.W, 0}, C, {s.W - CeilToInt(4 * s.W * (s.p - 0.75)), 0});
        }
    },
    // 85 Chaos Star: one triangle per step, turning by one radian and growing. The
    // horizontal offset scales with the height and the vertical one with the width.
    [](const ShapeFrame& s, SpanMask& m) {
        const double i = s.Step;
        const double radiusX = i * s.H / ChaosStarTriangles;
        const double radiusY = i * s.W / ChaosStarTriangles;
        const double quarter = std::numbers::pi / 2;
        m.AddTriangle(s.C(),
                      {s.W2 + NearestToInt(std::cos(i) * radiusX), s.H2 + NearestToInt(std::sin(i) * radiusY)},
                      {s.W2 + NearestToInt(std::cos(i + quarter) * radiusX),
                       s.H2 + NearestToInt(std::sin(i + quarter) * radiusY)});
    },
    // 86 Window Washer
    [](const ShapeFrame& s, SpanMask& m) {
        m.AddTriangle({0, 0}, {0, s.H}, {s.a(s.W), s.H - s.a(s.H)});
        m.AddTriangle({s.W, s.H}, {s.W, 0}, {s.W - s.a(s.W), s.a(s.H)});
    },
    // 87 Triangles: a 7 x 7 grid of corners; each triangle's legs grow to two cells.
    [](const ShapeFrame& s, SpanMask& m) {
        const int legY = CeilToInt(s.H * s.p / 3);
        const int legX = CeilToInt(s.W * s.p / 3);
        for (int column = 0; column <= 6; ++column) {
            for (int row = 0; row <= 6; ++row) {
                const int x = s.W * column / 6;
                const int y = s.H * row / 6;
                m.AddTriangle({x, y}, {x, y + legY}, {x + legX, y});
            }
        }
    },
    // 88 Quarter Clock To Bottom Right: the line pivots on the bottom-left corner.
    [](const ShapeFrame& s, SpanMask& m) {
        const int S = s.W + s.H;
        const int k = s.a(S);
        if (k > s.W) {
            m.AddTriangle({0, 0}, {0, s.H}, {s.W, 0});
            m.AddTriangle({s.W, 0}, {0, s.H}, {s.W, CeilToInt(S * s.p - s.W)});
        } else {
            m.AddTriangle({0, 0}, {0, s.H}, {k, 0});
        }
    },
    // 89 Quarter Clock To Up Left 1
    [](const ShapeFrame& s, SpanMask& m) {
        const int S = s.W + s.H;
        const int k = s.a(S);
        if (k > s.H) {
            m.AddTriangle({0, s.H}, {s.W, s.H}, {s.W, 0});
            m.AddTriangle({s.W, 0}, {0, s.H}, {s.W - CeilToInt(S * s.p - s.H), 0});
        } else {
            m.AddTriangle({s.W, s.H}, {0, s.H}, {s.W, s.H - k});
        }
    },
    // 90 Quarter Clock To Up Left 2
    [](const ShapeFrame& s, SpanMask& m) {
        const int S = s.W + s.H;
        const int k = s.a(S);
        if (k > s.W) {
            m.AddTriangle({s.W, s.H}, {s.W, 0}, {0, s.H});
            m.AddTriangle({0, s.H}, {s.W, 0}, {0, s.H - CeilToInt(S * s.p - s.W)});
        } else {
            m.AddTriangle({s.W, s.H}, {s.W, 0}, {s.W - k, s.H});
        }
    },
    // 91 Quarter Clock To Bottom Left
    [](const ShapeFrame& s, SpanMask& m) {
        const int S = s.W + s.H;
        const int k = s.a(S);
        if (k > s.H) {
            m.AddTriangle({s.W, 0}, {0, 0}, {0, s.H});
            m.AddTriangle({0, s.H}, {s.W, 0}, {CeilToInt(S * s.p - s.H), s.H});
        } else {
            m.AddTriangle({0, 0}, {s.W, 0}, {0, k});
        }
    },
    // 92 Diamond In: a triangle grows from every corner.
    [](const ShapeFrame& s, SpanMask& m) {
        m.AddTriangle({0, 0}, {0, s.a(s.H)}, {s.a(s.W), 0});
        m.AddTriangle({s.W, 0}, {s.W, s.a(s.H)}, {s.W - s.a(s.W), 0});
        m.AddTriangle({s.W, s.H}, {s.W, s.H - s.a(s.H)}, {s.W - s.a(s.W), s.H});
        m.AddTriangle({0, s.H}, {0, s.H - s.a(s.H)}, {s.a(s.W), s.H});
    },
    // 93 Diamond Out: four triangles around the centre.
    [](const ShapeFrame& s, SpanMask& m) {
        const Point C = s.C();
        m.AddTriangle(C, {s.W2, s.H2 - s.a(s.H)}, {s.W2 - s.a(s.W), s.H2});
        m.AddTriangle(C, {s.W2, s.H2 - s.a(s.H)}, {s.W2 + s.a(s.W), s.H2});
        m.AddTriangle(C, {s.W2, s.H2 + s.a(s.H)}, {s.W2 + s.a(s.W), s.H2});
        m.AddTriangle(C, {s.W2, s.H2 + s.a(s.H)}, {s.W2 - s.a(s.W), s.H2});
    },
    // 94 Diagonal Unfold From Corners 1
    [](const ShapeFrame& s, SpanMask& m) {
        m.AddTriangle({0, 0}, {0, s.a(s.H)}, {s.a(s.W), 0});
        m.AddTriangle({s.W, s.H}, {s.W, s.H - s.a(s.H)}, {s.W - s.a(s.W), s.H});
    },
    // 95 Diagonal Unfold From Corners 2
    [](const ShapeFrame& s, SpanMask& m) {
        m.AddTriangle({s.W, 0}, {s.W, s.a(s.H)}, {s.W - s.a(s.W), 0});
        m.AddTriangle({0, s.H}, {0, s.H - s.a(s.H)}, {s.a(s.W), s.H});
    },
};

}  // namespace

void DoShapes(TransitionContext& t, int n)
{
    if (!HasPicture(t) || n < 1 || n > static_cast<int>(std::size(ShapeBuilders)))
        return;
    const ShapeBuilder build = ShapeBuilders[n - 1];
    MaskReveal reveal(t);
    const double duration = DurationForProgress(t);
    const std::uint32_t start = t.Now();
    ShapeFrame frame{t.Width, t.Height, t.Width / 2, t.Height / 2, 0, 0};
    double stopProgress = 0;  // the loop's stop test uses the previous frame's progress
    while (stopProgress < 1 && !t.StopRequested()) {
        frame.p = ElapsedMs(t, start) / duration;
        stopProgress = frame.p;
        int delay = static_cast<int>(FrameSleepMs);
        if (n == ChaosStar) {
            // Exactly 256 triangles, the remaining time spread over the remaining ones.
            delay = frame.Step < ChaosStarTriangles
                        ? FloorToInt(duration * (1 - frame.p) / (ChaosStarTriangles - frame.Step))
                        : static_cast<int>(FrameSleepMs);
            ++frame.Step;
            stopProgress = static_cast<double>(frame.Step) / ChaosStarTriangles;
        }
        build(frame, reveal.Mask());
        reveal.PresentFrame();
        if (n != ChaosStar)
            t.SleepToNextFrame(FrameSleepMs);
        else if (delay > 0)
            t.Sleep(static_cast<std::uint32_t>(std::min(delay, MaxShapeDelayMs)));
    }
}

}  // namespace lumivane

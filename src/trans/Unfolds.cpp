// Effects 23..64: the new picture is uncovered in place, without moving.
//
// Two kinds of movers do it. Edges (TSmoothFold) are driven by the clock and paint the
// band they swept since the previous frame (or everything from their start, for the
// corner unfolds). Bars (TFold) move by a fixed step per frame and leave stripes behind
// that later bars fill. Each effect is one row of the table at the bottom: a family and
// the parameters of its variant; the family's builder turns the row into movers and one
// frame loop runs them all.
//
// Many families come in a column and a row version that differ only by which axis is
// which. Their builders work in (u, v) coordinates: u is the axis along which the strips
// are laid out (or the bars move), v the other one; Axis says which picture axis u is.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "trans/EffectRounding.h"
#include "trans/Effects.h"
#include "trans/SmoothFold.h"
#include "trans/TransitionContext.h"
#include "trans/UnfoldBars.h"

namespace lumivane {

namespace {

enum class Axis { X, Y };

struct Movers {
    std::vector<TFold> Bars;          // at most 4
    std::vector<TSmoothFold> Edges;   // at most 32
    std::vector<Rect> Drawn;          // per edge, what a whole edge has drawn so far
    int DelayMs = 2;
};

// The picture's size seen along u and v.
struct Layout {
    int W, H, TD;
    Axis U;
    int SizeU() const { return U == Axis::X ? W : H; }
    int SizeV() const { return U == Axis::X ? H : W; }
};

// An edge given in (u, v) coordinates.
void AddEdge(Movers& m, const Layout& g, int u0, int v0, int u1, int v1, int thickU, int thickV,
             std::int64_t duration)
{
    TSmoothFold& e = m.Edges.emplace_back();
    const int d = static_cast<int>(std::clamp<std::int64_t>(duration, INT32_MIN, INT32_MAX));
    if (g.U == Axis::X)
        e.Init(u0, v0, d, u1, v1, thickU, thickV, g.W, g.H, false);
    else
        e.Init(v0, u0, d, v1, u1, thickV, thickU, g.W, g.H, false);
}

// ---- Edges given directly: effects 23..34, 39, 40 ----------------------------------------

// A coordinate as a part of the picture's width (for x) or height (for y).
enum class Part { Zero, HalfDown, HalfUp, Whole };  // 0, Floor(L/2), Ceil(L/2), L

int ValueOf(Part p, int length)
{
    switch (p) {
    case Part::Zero: return 0;
    case Part::HalfDown: return length / 2;
    case Part::HalfUp: return length - length / 2;
    case Part::Whole: return length;
    }
    return 0;
}

struct EdgeSpec {
    Part X0, Y0, X1, Y1, ThickX, ThickY;
    bool Whole;
};

using P = Part;
constexpr Part Z = P::Zero, Fl = P::HalfDown, Ce = P::HalfUp, F = P::Whole;

struct EdgeSet {
    int Count;
    EdgeSpec Edges[4];
};

// Indexed by the sub-number; rows not given directly are empty.
constexpr EdgeSet kEdgeSets[] = {
    {},
    {1, {{Z, Z, F, Z, Z, F, false}}},                           // 23 Unfold From Left
    {1, {{F, Z, Z, Z, Z, F, false}}},                           // 24 Unfold From Right
    {1, {{Z, Z, Z, F, F, Z, false}}},                           // 25 Unfold From Up
    {1, {{Z, F, Z, Z, F, Z, false}}},                           // 26 Unfold From Bottom
    {1, {{Z, Z, F, F, Z, Z, true}}},                            // 27 Unfold From Up Left
    {1, {{F, Z, Z, F, Z, Z, true}}},                            // 28 Unfold From Up Right
    {1, {{F, F, Z, Z, Z, Z, true}}},                            // 29 Unfold From Bottom Right
    {1, {{Z, F, F, Z, Z, Z, true}}},                            // 30 Unfold From Bottom Left
    {2, {{Z, Z, Ce, Z, Z, F, false}, {F, Z, Fl, Z, Z, F, false}}},  // 31 Unfold From Both Sides
    {2, {{Ce, Z, Z, Z, Z, F, false}, {Fl, Z, F, Z, Z, F, false}}},  // 32 Unfold From Middle To Sides
    {4,
     {{Z, Z, Fl, Fl, Z, Z, true},
      {Z, F, Fl, Fl, Z, Z, true},
      {F, Z, Fl, Fl, Z, Z, true},
      {F, F, Fl, Fl, Z, Z, true}}},  // 33 Unfold From All Corners
    {4,
     {{Z, Z, Ce, Z, Z, Ce, false},
      {F, Fl, Fl, Fl, Z, Ce, false},
      {Fl, Z, Fl, Ce, Ce, Z, false},
      {Z, F, Z, Fl, Ce, Z, false}}},  // 34 Unfolding Iris
    {}, {}, {}, {},                   // 35..38: strips
    {2, {{Z, Z, Z, F, Ce, Z, false}, {Fl, F, Fl, Z, Ce, Z, false}}},  // 39 Vertical Two Part Unfold
    {2, {{Z, Z, F, Z, Z, Ce, false}, {F, Fl, Z, Fl, Z, Ce, false}}},  // 40 Horizontal Two Part Unfold
};

void BuildEdges(Movers& m, const Layout& g, const EdgeSet& set)
{
    for (int i = 0; i < set.Count; ++i) {
        const EdgeSpec& s = set.Edges[i];
        TSmoothFold& e = m.Edges.emplace_back();
        e.Init(ValueOf(s.X0, g.W), ValueOf(s.Y0, g.H), g.TD, ValueOf(s.X1, g.W), ValueOf(s.Y1, g.H),
               ValueOf(s.ThickX, g.W), ValueOf(s.ThickY, g.H), g.W, g.H, s.Whole);
    }
}

// ---- Ten strips: effects 35..38, 41, 42, 61, 62 -----------------------------------------

enum class StripKind {
    Jaws,           // alternate strips run from opposite sides
    Falling,        // each strip starts further out and lasts longer than the one before
    FromBothSides,  // each strip in two parts that come from both sides and meet
    Sweep,          // alternate directions, each strip further out and longer
};

// Ceil(L / 10) without floating point (L >= 0).
int TenthUp(int length) { return (length + 9) / 10; }

void BuildStrips(Movers& m, const Layout& g, StripKind kind)
{
    const int U = g.SizeU(), V = g.SizeV();
    const int thick = TenthUp(U);
    switch (kind) {
    case StripKind::Jaws:
        for (int j = 1; j <= 10; ++j) {
            const int p = Nearest(double(U) * (j - 1) / 10);
            if (j % 2)
                AddEdge(m, g, p, 0, p, V, thick, 0, g.TD);
            else
                AddEdge(m, g, p, V, p, 0, thick, 0, g.TD);
        }
        break;
    case StripKind::Falling:
        for (int j = 1; j <= 10; ++j) {
            const int p = Nearest(double(U) * (j - 1) / 10);
            AddEdge(m, g, p, Nearest(-double(V) * (j - 1) / 2), p, V, thick, 0, std::int64_t(j) * g.TD / 10);
        }
        break;
    case StripKind::FromBothSides:
        for (int c = 0; c <= 9; ++c) {
            const int p = static_cast<int>(std::int64_t(U) * c / 10);
            AddEdge(m, g, p, Nearest(-double(c) * V / 4), p, CeilInt(V - double(c) * V / 10), thick, 0, g.TD);
        }
        for (int c = 0; c <= 9; ++c) {
            const int p = static_cast<int>(std::int64_t(U) * c / 10);
            AddEdge(m, g, p, Nearest(V + double(9 - c) * V / 4), p, FloorInt(double(9 - c) * V / 10), thick, 0,
                    g.TD);
        }
        break;
    case StripKind::Sweep:
        for (int j = 1; j <= 10; ++j) {
            const int p = Nearest(double(U) * (j - 1) / 10);
            const std::int64_t duration = std::int64_t(j) * (g.TD / 10);
            if (j % 2)
                AddEdge(m, g, p, -(j - 1) * V, p, V, thick, 0, duration);
            else
                AddEdge(m, g, p, j * V, p, 0, thick, 0, duration);
        }
        break;
    }
}

// ---- Thirty-two lines: effects 47..56 ----------------------------------------------------

// Start and end of the odd and even lines along v, in picture lengths.
struct LineSpec {
    int OddFrom, OddTo, EvenFrom, EvenTo;
    bool OddHalfTime;  // the odd lines take TD div 2, the even ones TD
};

void BuildLines(Movers& m, const Layout& g, const LineSpec& s)
{
    const int U = g.SizeU(), V = g.SizeV();
    const int thick = (U + 31) / 32;  // Ceil(L / 32)
    for (int i = 1; i <= 32; ++i) {
        const int p = (i - 1) * thick;
        if (i % 2)
            AddEdge(m, g, p, s.OddFrom * V, p, s.OddTo * V, thick, 0, s.OddHalfTime ? g.TD / 2 : g.TD);
        else
            AddEdge(m, g, p, s.EvenFrom * V, p, s.EvenTo * V, thick, 0, g.TD);
    }
}

// ---- Bars: effects 43..46, 57..60 -------------------------------------------------------

// A bar that moves along `Along`, spanning the whole picture across. With L the picture's
// length along that axis and K the row's count: it starts at StartL * L + Offset, is
// Direction * Ceil(L / K / 2 + Extra) long and moves Direction * L / K per frame for
// Times * K frames.
struct BarSpec {
    Axis Along;
    int StartL, Offset, Direction, Extra, Times;
};

enum class BarCount { OfAxis, Smaller };  // K = L div 4, or min(W div 4, H div 4)

struct BarSet {
    int Count;
    BarSpec Bars[4];
    BarCount K;
    Axis DelayAxis;  // whose K the delay uses when K is of the axis
    int DelayA, DelayB;  // Delay = Floor((TD - A * K) / K / B)
};

constexpr Axis AX = Axis::X, AY = Axis::Y;

int QuarterCount(int length) { return std::max(1, length / 4); }

int CountFor(const Layout& g, BarCount k, Axis axis)
{
    if (k == BarCount::Smaller)
        return std::min(QuarterCount(g.W), QuarterCount(g.H));
    return QuarterCount(axis == Axis::X ? g.W : g.H);
}

void AddBar(Movers& m, const Layout& g, Axis along, double start, double size, double step, int steps)
{
    TFold& b = m.Bars.emplace_back();
    if (along == Axis::X)
        b.Init(static_cast<int>(start), 0, static_cast<int>(size), g.H, steps, step, 0, g.W, g.H);
    else
        b.Init(0, static_cast<int>(start), g.W, static_cast<int>(size), steps, 0, step, g.W, g.H);
}

void BuildBars(Movers& m, const Layout& g, const BarSet& set)
{
    for (int i = 0; i < set.Count; ++i) {
        const BarSpec& s = set.Bars[i];
        const int L = s.Along == Axis::X ? g.W : g.H;
        const int K = CountFor(g, set.K, s.Along);
        const double size = s.Direction * CeilInt(double(L) / K / 2 + s.Extra);
        AddBar(m, g, s.Along, double(s.StartL) * L + s.Offset, size, s.Direction * double(L) / K, s.Times * K);
    }
    const int K = CountFor(g, set.K, set.DelayAxis);
    m.DelayMs = FloorInt((double(g.TD) - double(set.DelayA) * K) / K / set.DelayB);
}

// Download: four interlaced passes of one bar each, the k-th entering k picture lengths
// late; c = L div 8 steps per picture length.
void BuildDownload(Movers& m, const Layout& g)
{
    const int L = g.SizeU();
    const int c = std::max(1, L / 8);
    const int s = CeilInt(double(L) / c / 4);
    for (int k = 0; k <= 3; ++k)
        AddBar(m, g, g.U, double(k) * s - double(k) * L, s, double(L) / c, (k + 1) * c);
    m.DelayMs = FloorInt((double(g.TD) - c) / c / 4);
}

// ---- The table ---------------------------------------------------------------------------

enum class Family { Edges, Strips, Lines, Bars, Download };

struct UnfoldRow {
    Family Kind;
    Axis U;
    StripKind Strips;   // Family::Strips
    LineSpec Lines;     // Family::Lines
    BarSet Bars;        // Family::Bars
};

constexpr UnfoldRow EdgesRow() { return {Family::Edges, AX, {}, {}, {}}; }
constexpr UnfoldRow StripsRow(Axis u, StripKind k) { return {Family::Strips, u, k, {}, {}}; }
constexpr UnfoldRow LinesRow(Axis u, LineSpec s) { return {Family::Lines, u, {}, s, {}}; }
constexpr UnfoldRow BarsRow(BarSet s) { return {Family::Bars, AX, {}, {}, s}; }
constexpr UnfoldRow DownloadRow(Axis u) { return {Family::Download, u, {}, {}, {}}; }

constexpr BarSpec Bar(Axis a, int startL, int offset, int direction, int extra, int times)
{
    return {a, startL, offset, direction, extra, times};
}

// Indexed by the sub-number n = effect - 22.
constexpr UnfoldRow kUnfolds[] = {
    {},
    EdgesRow(), EdgesRow(), EdgesRow(), EdgesRow(),  // 23..26 Unfold From Left, Right, Up, Bottom
    EdgesRow(), EdgesRow(), EdgesRow(), EdgesRow(),  // 27..30 Unfold From the corners
    EdgesRow(), EdgesRow(), EdgesRow(), EdgesRow(),  // 31..34 Both Sides, Middle To Sides, All Corners, Iris
    StripsRow(AX, StripKind::Jaws),                  // 35 Unfolding Vertical Jaws
    StripsRow(AX, StripKind::Falling),               // 36 Unfolding Falling Columns
    StripsRow(AY, StripKind::Jaws),                  // 37 Unfolding Horizontal Jaws
    StripsRow(AY, StripKind::Falling),               // 38 Unfolding Horizontal Columns
    EdgesRow(), EdgesRow(),                          // 39, 40 Two Part Unfolds
    StripsRow(AY, StripKind::FromBothSides),         // 41 Unfolding Columns Horizontally
    StripsRow(AX, StripKind::FromBothSides),         // 42 Unfolding Columns Vertically
    BarsRow({2, {Bar(AX, 0, 0, 1, 0, 1), Bar(AX, 1, 0, -1, 0, 1)}, BarCount::OfAxis, AX, 0, 1}),  // 43
    BarsRow({2, {Bar(AY, 0, 0, 1, 0, 1), Bar(AY, 1, 0, -1, 0, 1)}, BarCount::OfAxis, AY, 0, 1}),  // 44
    BarsRow({2, {Bar(AX, 0, 0, 1, 0, 1), Bar(AX, 2, 0, -1, 1, 2)}, BarCount::OfAxis, AX, 0, 2}),  // 45
    BarsRow({2, {Bar(AY, 0, 0, 1, 0, 1), Bar(AY, 2, 0, -1, 1, 2)}, BarCount::OfAxis, AY, 0, 2}),  // 46
    LinesRow(AY, {0, 1, -1, 1, true}),   // 47 Horizontal Lines From Left
    LinesRow(AY, {1, 0, 2, 0, true}),    // 48 Horizontal Lines From Right
    LinesRow(AY, {0, 1, 2, 0, true}),    // 49 Horizontal Lines From Left & Back
    LinesRow(AY, {1, 0, -1, 1, true}),   // 50 Horizontal Lines From Right & Back
    LinesRow(AY, {0, 1, 1, 0, false}),   // 51 Horizontal Lines From Both Sides
    LinesRow(AX, {0, 1, -1, 1, true}),   // 52 Vertical Lines From Up
    LinesRow(AX, {1, 0, 2, 0, true}),    // 53 Vertical Lines From Bottom
    LinesRow(AX, {0, 1, 2, 0, true}),    // 54 Vertical Lines From Up & Back
    LinesRow(AX, {1, 0, -1, 1, true}),   // 55 Vertical Lines From Bottom & Back
    LinesRow(AX, {0, 1, 1, 0, false}),   // 56 Vertical Lines From Up & Bottom
    BarsRow({4,
             {Bar(AX, 0, 0, 1, 0, 1), Bar(AY, 1, -1, -1, 0, 1), Bar(AY, -1, -1, 1, 1, 2), Bar(AX, 2, 0, -1, 1, 2)},
             BarCount::Smaller, AX, 1, 2}),  // 57 Cross Lines From Bottom Left
    BarsRow({4,
             {Bar(AX, 0, 0, 1, 0, 1), Bar(AY, 0, 0, 1, 0, 1), Bar(AY, 2, 0, -1, 1, 2), Bar(AX, 2, 0, -1, 1, 2)},
             BarCount::Smaller, AX, 1, 2}),  // 58 Cross Lines From Up Left
    BarsRow({4,
             {Bar(AX, 1, -1, -1, 0, 1), Bar(AY, 1, -1, -1, 0, 1), Bar(AY, -1, -1, 1, 1, 2),
              Bar(AX, -1, -1, 1, 1, 2)},
             BarCount::Smaller, AX, 1, 2}),  // 59 Cross Lines From Bottom Right
    BarsRow({4,
             {Bar(AX, 1, -1, -1, 0, 1), Bar(AY, 0, 0, 1, 0, 1), Bar(AY, 2, 0, -1, 1, 2), Bar(AX, -1, -1, 1, 1, 2)},
             BarCount::Smaller, AX, 1, 2}),  // 60 Cross Lines From Up Right
    StripsRow(AX, StripKind::Sweep),  // 61 Sweep From Left
    StripsRow(AY, StripKind::Sweep),  // 62 Sweep From Up
    DownloadRow(AX),                  // 63 Download From Left
    DownloadRow(AY),                  // 64 Download From Up
};
constexpr int kUnfoldCount = static_cast<int>(std::size(kUnfolds)) - 1;
static_assert(kUnfoldCount == 42);

Movers Build(const TransitionContext& t, int n)
{
    const UnfoldRow& row = kUnfolds[n];
    const Layout g{t.Width, t.Height, t.Duration(), row.U};
    Movers m;
    m.Bars.reserve(4);
    m.Edges.reserve(32);
    switch (row.Kind) {
    case Family::Edges: BuildEdges(m, g, kEdgeSets[n]); break;
    case Family::Strips: BuildStrips(m, g, row.Strips); break;
    case Family::Lines: BuildLines(m, g, row.Lines); break;
    case Family::Bars: BuildBars(m, g, row.Bars); break;
    case Family::Download: BuildDownload(m, g); break;
    }
    return m;
}

void DrawNew(TransitionContext& t, const Rect& src, const Rect& dst)
{
    if (dst.IsEmpty())
        return;
    t.SrcRect = src;
    t.DstRect = dst;
    t.DrawNewPart();
}

// A whole edge reports the whole rectangle from its start, which only grows; the part
// drawn before is in the accumulated picture (and so in the frame) already, so only the
// rest is drawn: up to four bands around the earlier rectangle. The pixels shown are
// those of drawing the whole rectangle again.
void DrawGrowth(TransitionContext& t, const Rect& now, Rect& drawn)
{
    const Rect& p = drawn;
    const bool inside = !p.IsEmpty() && p.Left >= now.Left && p.Top >= now.Top && p.Right <= now.Right &&
                        p.Bottom <= now.Bottom;
    if (!inside) {
        DrawNew(t, now, now);
    } else {
        DrawNew(t, {now.Left, now.Top, now.Right, p.Top}, {now.Left, now.Top, now.Right, p.Top});
        DrawNew(t, {now.Left, p.Bottom, now.Right, now.Bottom}, {now.Left, p.Bottom, now.Right, now.Bottom});
        DrawNew(t, {now.Left, p.Top, p.Left, p.Bottom}, {now.Left, p.Top, p.Left, p.Bottom});
        DrawNew(t, {p.Right, p.Top, now.Right, p.Bottom}, {p.Right, p.Top, now.Right, p.Bottom});
    }
    if (!now.IsEmpty())
        drawn = now;
}

// One frame: every mover steps and paints what it uncovered. Returns whether any still runs.
bool FrameStep(TransitionContext& t, Movers& m)
{
    t.BeginFrame();
    bool running = false;
    for (TFold& bar : m.Bars) {
        // A finished bar would repaint its last rectangle, which the accumulated picture
        // already holds; leaving it out changes no pixel.
        if (bar.StepsLeft <= 0)
            continue;
        running = bar.Step() || running;
        DrawNew(t, bar.SrcRect, bar.DstRect);
    }
    m.Drawn.resize(m.Edges.size());
    for (std::size_t i = 0; i < m.Edges.size(); ++i) {
        TSmoothFold& edge = m.Edges[i];
        running = edge.Step() || running;
        if (edge.FromStart)
            DrawGrowth(t, edge.DstRect, m.Drawn[i]);
        else
            DrawNew(t, edge.SrcRect, edge.DstRect);
    }
    if (running)
        t.PresentFrame();
    return running;
}

}  // namespace

void TFold::Init(int x, int y, int barWidth, int barHeight, int steps, double dx, double dy, int width, int height)
{
    Width = width;
    Height = height;
    StepsLeft = steps;
    X = x;
    Y = y;
    BarWidth = barWidth;
    BarHeight = barHeight;
    DX = dx;
    DY = dy;
    DstRect = SrcRect = Rect{};
}

bool TFold::Step()
{
    if (StepsLeft <= 0)
        return false;
    --StepsLeft;
    const bool more = StepsLeft > 0;
    const Rect bar{Nearest(std::min(X, X + BarWidth)), Nearest(std::min(Y, Y + BarHeight)),
                   Nearest(std::max(X, X + BarWidth)), Nearest(std::max(Y, Y + BarHeight))};
    DstRect = ClampToPicture(bar, Width, Height);
    const bool xInside = (0 <= X && X <= Width) || (0 <= X + BarWidth && X + BarWidth <= Width);
    const bool yInside = (0 <= Y && Y <= Height) || (0 <= Y + BarHeight && Y + BarHeight <= Height);
    if (xInside && yInside)
        SrcRect = DstRect;
    else
        DstRect = SrcRect = Rect{};
    X += DX;
    Y += DY;
    return more;
}

void DoUnfolds(TransitionContext& t, int n)
{
    if (n < 1 || n > kUnfoldCount)
        return;
    Movers movers = Build(t, n);
    const std::uint32_t delay = static_cast<std::uint32_t>(std::clamp(movers.DelayMs, 0, 100));
    // A bar moves one step a frame, so its pause sets how long it takes; edges follow the
    // clock and need a frame only when the display can show one.
    const bool clockDriven = movers.Bars.empty();
    while (FrameStep(t, movers) && !t.StopRequested()) {
        if (clockDriven)
            t.SleepToNextFrame(delay);
        else if (delay > 0)
            t.Sleep(delay);
    }
}

}  // namespace lumivane

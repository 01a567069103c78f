// Effects 1..22: the new picture, cut into strips, slides into place; in "Door Open" the
// old picture's two halves slide apart and the new picture is uncovered behind them.
// Every effect is a list of strips (SlideStrips); one frame loop runs them all.

#include <cmath>
#include <vector>

#include "trans/EffectRounding.h"
#include "trans/Effects.h"
#include "trans/SmoothFold.h"
#include "trans/SmoothSlide.h"
#include "trans/TransitionContext.h"

namespace lumivane {

namespace {

Rect NearestRect(const RectF& r) { return {Nearest(r.Left), Nearest(r.Top), Nearest(r.Right), Nearest(r.Bottom)}; }

bool IsAllZero(const RectF& r) { return r.Left == 0 && r.Top == 0 && r.Right == 0 && r.Bottom == 0; }

// The quantities the strip tables are written in. All divisions of integers truncate.
struct SlideGeometry {
    int W, H, TD;
    int W2() const { return W / 2; }
    int H2() const { return H / 2; }
    // The k-th tenth of the width or height: W * k div 10.
    int TenthW(int k) const { return static_cast<int>(static_cast<long long>(W) * k / 10); }
    int TenthH(int k) const { return static_cast<int>(static_cast<long long>(H) * k / 10); }
};

SlideStripSpec Strip(int left, int top, int right, int bottom, double fromX, double fromY, int duration)
{
    SlideStripSpec s;
    s.Strip = {left, top, right, bottom};
    s.FromX = static_cast<float>(fromX);
    s.FromY = static_cast<float>(fromY);
    s.Duration = duration;
    return s;
}

using StripList = std::vector<SlideStripSpec>;

// Effects 1..8: the whole picture from a start offset of (DX * W, DY * H).
struct WholeSlide {
    int DX, DY;
};
constexpr WholeSlide kWholeSlides[8] = {
    {-1, -1},  // 1 Slide From Up Left
    {1, -1},   // 2 Slide From Up Right
    {1, 1},    // 3 Slide From Bottom Right
    {-1, 1},   // 4 Slide From Bottom Left
    {-1, 0},   // 5 Slide From Left
    {1, 0},    // 6 Slide From Right
    {0, 1},    // 7 Slide From Bottom
    {0, -1},   // 8 Slide From Up
};

StripList WholePicture(const SlideGeometry& g, int n)
{
    const WholeSlide& s = kWholeSlides[n - 1];
    return {Strip(0, 0, g.W, g.H, s.DX * g.W, s.DY * g.H, g.TD)};
}

StripList DoorClose(const SlideGeometry& g)
{
    return {Strip(0, 0, g.W2(), g.H, -g.W2(), 0, g.TD), Strip(g.W2(), 0, g.W, g.H, g.W2(), 0, g.TD)};
}

StripList DoorOpen(const SlideGeometry& g)
{
    StripList strips = {Strip(0, 0, g.W2(), g.H, 0, 0, g.TD), Strip(g.W2(), 0, g.W, g.H, 0, 0, g.TD)};
    strips[0].ToX = static_cast<float>(-g.W2());
    strips[1].ToX = static_cast<float>(g.W2());
    for (SlideStripSpec& s : strips)
        s.Source = SlideSource::OldImage;
    return strips;
}

// The four quarters, each from the offset (QX * W2, QY * H2).
StripList Quarters(const SlideGeometry& g, const int (&offsets)[4][2])
{
    const int w2 = g.W2(), h2 = g.H2();
    const Rect quarters[4] = {{0, 0, w2, h2}, {w2, 0, g.W, h2}, {0, h2, w2, g.H}, {w2, h2, g.W, g.H}};
    StripList strips;
    for (int i = 0; i < 4; ++i) {
        const Rect& q = quarters[i];
        strips.push_back(Strip(q.Left, q.Top, q.Right, q.Bottom, offsets[i][0] * w2, offsets[i][1] * h2, g.TD));
    }
    return strips;
}

StripList CloseFromCorners(const SlideGeometry& g)
{
    static constexpr int kOffsets[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    return Quarters(g, kOffsets);
}

StripList IrisClose(const SlideGeometry& g)
{
    static constexpr int kOffsets[4][2] = {{-1, 0}, {0, -1}, {0, 1}, {1, 0}};
    return Quarters(g, kOffsets);
}

// Ten alternating bands: the odd tenths from one side, then the even tenths from the other.
StripList Jaws(const SlideGeometry& g, bool columns)
{
    StripList strips;
    for (int pass = 0; pass < 2; ++pass) {
        for (int j = 1; j <= 5; ++j) {
            const int from = 2 * j - 2 + pass, to = 2 * j - 1 + pass;
            if (columns)
                strips.push_back(Strip(g.TenthW(from), 0, g.TenthW(to), g.H, 0, pass == 0 ? -g.H : g.H, g.TD));
            else
                strips.push_back(Strip(0, g.TenthH(from), g.W, g.TenthH(to), pass == 0 ? -g.W : g.W, 0, g.TD));
        }
    }
    return strips;
}

// Effects 14 and 16: ten bands, each later one starting further out and lasting longer,
// so they arrive one after another. `size` is H for columns, W for rows.
StripList Cascade(const SlideGeometry& g, bool columns)
{
    const int size = columns ? g.H : g.W;
    StripList strips;
    for (int j = 1; j <= 10; ++j) {
        const double start = Nearest(0.75 * size * (j - 1) - double(j) * size);
        const int duration = g.TD - size + j * (size / 10);
        if (columns)
            strips.push_back(Strip(g.TenthW(j - 1), 0, g.TenthW(j), g.H, 0, start, duration));
        else
            strips.push_back(Strip(0, g.TenthH(j - 1), g.W, g.TenthH(j), start, 0, duration));
    }
    return strips;
}

StripList VerticalTwoPart(const SlideGeometry& g)
{
    return {Strip(0, 0, g.W2(), g.H, 0, -g.H, g.TD), Strip(g.W2(), 0, g.W, g.H, 0, g.H, g.TD)};
}

StripList HorizontalTwoPart(const SlideGeometry& g)
{
    return {Strip(0, 0, g.W, g.H2(), -g.W, 0, g.TD), Strip(0, g.H2(), g.W, g.H, g.W, 0, g.TD)};
}

// Effects 19 and 20: each band in two parts that come from opposite sides and meet at a
// point that moves by a tenth per band. `size` is W for rows (19), H for columns (20).
StripList CascadeFromBothSides(const SlideGeometry& g, bool columns)
{
    const int size = columns ? g.H : g.W;
    StripList strips;
    for (int j = 1; j <= 10; ++j) {
        const int meet = Nearest(size - 0.1 * size * (j - 1));
        const double start = Nearest(0.75 * size * (j - 1) - double(j) * size);
        const int duration = g.TD - size + j * (size / 10);
        if (columns)
            strips.push_back(Strip(g.TenthW(j - 1), 0, g.TenthW(j), meet, 0, start, duration));
        else
            strips.push_back(Strip(0, g.TenthH(j - 1), meet, g.TenthH(j), start, 0, duration));
    }
    for (int k = 1; k <= 10; ++k) {
        const int meet = Nearest(0.1 * k * size);
        const double start = Nearest(double(k) * size - 0.75 * size * (k - 1));
        const int duration = g.TD - size + k * (size / 10);
        // The lower parts of the columns begin one row early, so the two parts overlap.
        if (columns)
            strips.push_back(Strip(g.TenthW(10 - k), meet - 1, g.TenthW(11 - k), g.H, 0, start, duration));
        else
            strips.push_back(Strip(meet, g.TenthH(10 - k), g.W, g.TenthH(11 - k), start, 0, duration));
    }
    return strips;
}

StripList Blinds(const SlideGeometry& g, int direction)
{
    const int step = (g.W + 9) / 10;  // Ceil(W / 10)
    StripList strips;
    for (int j = 1; j <= 10; ++j)
        strips.push_back(Strip(g.TenthW(j - 1), 0, g.TenthW(j), g.H, direction * step, 0, g.TD));
    return strips;
}

// A moving edge that uncovers the new picture in place while the strips move.
struct SlideFoldSpec {
    int X0, Y0, X1, Y1, ThickX, ThickY;
    bool FromStart;
};

// "Door Open" uncovers the new picture between the old halves with two edges running
// from the middle outwards, as fast as the halves move apart; no other slide has edges.
std::vector<SlideFoldSpec> SlideFolds(int n, int width, int height)
{
    if (n != 10)
        return {};
    const int w2 = width / 2;
    return {{w2 - 1, 0, 0, 0, 2, height, true}, {w2 + 1, 0, width, 0, 0, height, true}};
}

}  // namespace

std::vector<SlideStripSpec> SlideStrips(int n, int width, int height, std::int32_t duration)
{
    const SlideGeometry g{width, height, duration};
    switch (n) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8:
        return WholePicture(g, n);
    case 9: return DoorClose(g);
    case 10: return DoorOpen(g);
    case 11: return CloseFromCorners(g);
    case 12: return IrisClose(g);
    case 13: return Jaws(g, true);
    case 14: return Cascade(g, true);
    case 15: return Jaws(g, false);
    case 16: return Cascade(g, false);
    case 17: return VerticalTwoPart(g);
    case 18: return HorizontalTwoPart(g);
    case 19: return CascadeFromBothSides(g, false);
    case 20: return CascadeFromBothSides(g, true);
    case 21: return Blinds(g, -1);
    case 22: return Blinds(g, 1);
    default: return {};
    }
}

namespace {

// Uncovers a fold's rectangle of the new picture in place. A fold that reports the whole
// rectangle from its start grows by a strip each frame; what it uncovered before is new in
// the accumulated picture already, and after BeginFrame in Frame too, except where this
// frame's strips were drawn over it. Drawing only the new strips and those overlaps gives
// the same frame as drawing the whole rectangle, at the cost of what changed.
void DrawFold(TransitionContext& t, const TSmoothFold& fold, const Rect& previous, const std::vector<Rect>& slidesDrawn)
{
    const Rect& r = fold.DstRect;
    const bool grewInPlace = fold.SrcRect == r && !previous.IsEmpty() && previous.Top == r.Top &&
                             previous.Bottom == r.Bottom && r.Left <= previous.Left && previous.Right <= r.Right;
    const auto draw = [&t](const Rect& part) {
        if (part.IsEmpty())
            return;
        t.SrcRect = t.DstRect = part;
        t.DrawNewPart();
    };
    if (!grewInPlace) {
        t.SrcRect = fold.SrcRect;
        t.DstRect = r;
        t.DrawNewPart();
        return;
    }
    draw({r.Left, r.Top, previous.Left, r.Bottom});
    draw({previous.Right, r.Top, r.Right, r.Bottom});
    for (const Rect& slide : slidesDrawn)
        draw(previous.Intersected(slide));
}

}  // namespace

void DoSlides(TransitionContext& t, int n)
{
    const std::vector<SlideStripSpec> specs = SlideStrips(n, t.Width, t.Height, t.Duration());
    std::vector<TSmoothSlide> slides(specs.size());
    for (std::size_t i = 0; i < specs.size(); ++i) {
        const SlideStripSpec& s = specs[i];
        const Bitmap32& picture = s.Source == SlideSource::OldImage ? t.OldImage : t.NewImage;
        slides[i].Init(s.FromX, s.FromY, s.Duration, s.ToX, s.ToY, s.Strip.Left, s.Strip.Top, s.Strip.Right,
                       s.Strip.Bottom, picture);
    }
    const std::vector<SlideFoldSpec> foldSpecs = SlideFolds(n, t.Width, t.Height);
    std::vector<TSmoothFold> folds(foldSpecs.size());
    for (std::size_t i = 0; i < foldSpecs.size(); ++i) {
        const SlideFoldSpec& f = foldSpecs[i];
        folds[i].Init(f.X0, f.Y0, t.Duration(), f.X1, f.Y1, f.ThickX, f.ThickY, t.NewImage, f.FromStart);
    }

    // What each fold drew in the previous frame; see DrawFold.
    std::vector<Rect> foldDrawn(folds.size());
    std::vector<Rect> slidesDrawn;
    slidesDrawn.reserve(slides.size());

    // One frame; returns whether anything still moves.
    const auto frameStep = [&] {
        if (!t.BeginFrame())
            return false;
        bool running = false;
        slidesDrawn.clear();
        for (TSmoothSlide& slide : slides) {
            running = slide.Step() || running;
            if (IsAllZero(slide.SrcRect))
                continue;
            t.SrcRect = NearestRect(slide.SrcRect);
            t.DstRect = NearestRect(slide.DstRect);
            slidesDrawn.push_back(t.DstRect);
            if (slide.Bitmap == &t.OldImage)
                t.DrawOldPart();
            else
                t.DrawNewPart();
        }
        for (std::size_t i = 0; i < folds.size(); ++i) {
            running = folds[i].Step() || running;
            if (folds[i].DstRect.IsZero())
                continue;
            DrawFold(t, folds[i], foldDrawn[i], slidesDrawn);
            foldDrawn[i] = folds[i].DstRect;
        }
        if (running)
            t.PresentFrame();
        return running;
    };
    while (frameStep() && !t.StopRequested())
        t.SleepToNextFrame(1);
}

}  // namespace lumivane

// Effects 115..120: blends of the whole picture and soft-edged wipes.
//
// Crossfade and Fade To Black compose every frame whole from the two pictures (or black) and
// show it whole; Fade Unfold moves a hard edge (TSmoothFold) with a band just ahead of it
// (TFoldFade) in which the new picture fades out over the old one.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/Clock.h"
#include "common/Draw.h"
#include "common/DrawKernels.h"
#include "trans/EffectRounding.h"
#include "trans/Effects.h"
#include "trans/FadeSchedule.h"
#include "trans/SmoothFold.h"
#include "trans/TransitionContext.h"

namespace lumivane {

FadeSchedule ComputeFadeSchedule(std::int32_t durationMs)
{
    // Without time to spread over, one step reaches the end at once.
    if (durationMs <= 0)
        return {255.0, 10};
    double q = 1.1;
    int d = 0;
    // The step grows or shrinks by 10 % until a frame lasts 10..25 ms. The window is 2.5
    // times wide and each turn changes d by 10 %, so the search always lands in it; the
    // bound only guards against durations far outside the speed table.
    for (int turn = 0; turn < 1000; ++turn) {
        if (d <= 25)
            q *= 1.1;
        else
            q /= 1.1;
        d = FloorInt(durationMs / (255.0 / q));
        if (d >= 10 && d <= 25)
            return {q, d};
    }
    d = std::clamp(d, 10, 25);
    return {std::max(255.0 * d / durationMs, 1e-3), d};
}

namespace {

// Every frame of the fades is opaque, so the black they fade through is opaque black.
constexpr Color32 kOpaqueBlack = 0xFF000000u;

// Composes one fade frame into `target`: `base` (a picture, or opaque black when null) with
// `over` laid on it at `opacity`, in one pass that reads both and writes each target row
// once. `blackRow` is a row of opaque black at least as wide as the target.
void ComposeFade(Bitmap32& target, const Bitmap32* base, const Bitmap32& over, int opacity,
                 const std::vector<Color32>& blackRow)
{
    const auto lerp = kernels::Fastest().LerpRows;
    const int w = target.Width();
    const std::uint32_t level = static_cast<std::uint32_t>(std::clamp(opacity, 0, 255));
    for (int y = 0; y < target.Height(); ++y) {
        const Color32* from = base ? base->Row(y) : blackRow.data();
        if (level > 0)
            lerp(target.Row(y), from, over.Row(y), w, level);
        else
            std::memcpy(target.Row(y), from, sizeof(Color32) * w);
    }
}

// The band of a Fade Unfold: a strip of the new picture under a gradient opacity,
// moving linearly in time just ahead of the hard edge. Mode 1 is opaque at its left
// side, 2 at its right, 3 at its top, 4 at its bottom.
class TFoldFade {
public:
    void Init(int x0, int y0, int bandWidth, int bandHeight, std::int32_t duration, int x1, int y1,
              const Bitmap32& newImage, int mode)
    {
        Width = newImage.Width();
        Height = newImage.Height();
        X = X0 = x0;
        Y = Y0 = y0;
        X1 = x1;
        Y1 = y1;
        BandWidth = std::max(bandWidth, 0);
        BandHeight = std::max(bandHeight, 0);
        NewImage = &newImage;
        Mode = mode;
        Band.SetSize(BandWidth, BandHeight);
        StartTime = MsClock();
        EndTime = StartTime + static_cast<std::uint32_t>(duration);
        // The gradient depends on the column (modes 1, 2) or the row (3, 4) only.
        const bool across = Mode <= 2;
        const int n = across ? BandWidth : BandHeight;
        const bool opaqueFirst = Mode == 1 || Mode == 3;
        Alpha.resize(n);
        for (int i = 0; i < n; ++i) {
            const int k = opaqueFirst ? n - 1 - i : i;
            // Ceil(k * 255 / (n - 1)); a band one pixel thick is opaque.
            Alpha[i] = n > 1 ? static_cast<std::uint32_t>((k * 255 + n - 2) / (n - 1)) : 255u;
        }
    }

    bool Step()
    {
        const std::uint32_t now = MsClock();
        const std::uint32_t span = EndTime - StartTime;
        const std::uint32_t elapsed = now - StartTime;
        if (static_cast<std::int32_t>(span) <= 0 || elapsed >= span)
            return false;
        const double t = double(elapsed) / span;
        X = X0 + (X1 - X0) * t;
        Y = Y0 + (Y1 - Y0) * t;
        const Rect band{Nearest(std::min(X, X + BandWidth)), Nearest(std::min(Y, Y + BandHeight)),
                        Nearest(std::max(X, X + BandWidth)), Nearest(std::max(Y, Y + BandHeight))};
        BandRect = DstRect = band;
        LocalRect = band.Translated(-band.Left, -band.Top);
        if (DstRect.Left < 0) {
            LocalRect.Left -= DstRect.Left;
            DstRect.Left = 0;
        }
        if (DstRect.Top < 0) {
            LocalRect.Top -= DstRect.Top;
            DstRect.Top = 0;
        }
        if (DstRect.Right > Width) {
            LocalRect.Right -= DstRect.Right - Width;
            DstRect.Right = Width;
        }
        if (DstRect.Bottom > Height) {
            LocalRect.Bottom -= DstRect.Bottom - Height;
            DstRect.Bottom = Height;
        }
        const bool xInside = (0 <= X && X <= Width) || (0 <= X + BandWidth && X + BandWidth <= Width);
        const bool yInside = (0 <= Y && Y <= Height) || (0 <= Y + BandHeight && Y + BandHeight <= Height);
        if (xInside && yInside && !DstRect.IsEmpty() && LocalRect.Right <= Band.Width() &&
            LocalRect.Bottom <= Band.Height()) {
            SrcRect = DstRect;
            FillBand();
        } else {
            DstRect = SrcRect = Rect{};
        }
        return true;
    }

    int Width = 0, Height = 0;
    double X = 0, Y = 0;
    double BandWidth = 0, BandHeight = 0;
    double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
    const Bitmap32* NewImage = nullptr;
    Rect BandRect, DstRect, SrcRect, LocalRect;
    Bitmap32 Band;
    int Mode = 1;
    std::uint32_t StartTime = 0, EndTime = 0;
    std::vector<std::uint32_t> Alpha;  // the gradient along the band's moving axis

private:
    // The new picture under DstRect into the band's LocalRect with the gradient as alpha.
    void FillBand()
    {
        const int w = DstRect.Width();
        for (int j = 0; j < DstRect.Height(); ++j) {
            const Color32* from = NewImage->Row(DstRect.Top + j) + DstRect.Left;
            const int bandRow = LocalRect.Top + j;
            Color32* to = Band.Row(bandRow) + LocalRect.Left;
            if (Mode <= 2) {
                const std::uint32_t* alpha = Alpha.data() + LocalRect.Left;
                for (int i = 0; i < w; ++i)
                    to[i] = (from[i] & 0x00FFFFFFu) | (alpha[i] << 24);
            } else {
                const std::uint32_t a = Alpha[bandRow] << 24;
                for (int i = 0; i < w; ++i)
                    to[i] = (from[i] & 0x00FFFFFFu) | a;
            }
        }
    }
};

struct FadeUnfoldSpec {
    // Edge and band in units: start and end of the edge, start and end of the band, each
    // as (a * L + b * C) along the moving axis with L = W or H and C = Ceil(L / 10).
    int EdgeFromL, EdgeFromC, EdgeToL, EdgeToC;
    int BandFromL, BandFromC, BandToL, BandToC;
    bool Vertical;  // the edge is a column moving along x
    int Mode;
};

constexpr FadeUnfoldSpec kFadeUnfolds[] = {
    {},
    {0, -1, 1, 1, 0, -1, 1, 1, true, 1},   // 117 Fade Unfold From Left
    {1, 1, 0, 0, 1, 0, 0, -1, true, 2},    // 118 Fade Unfold From Right
    {0, -1, 1, 1, 0, -1, 1, 1, false, 3},  // 119 Fade Unfold From Up
    {1, 1, 0, 0, 1, 0, 0, -1, false, 4},   // 120 Fade Unfold From Bottom
};

}  // namespace

void DoFade(TransitionContext& t, int n)
{
    if (n < 1 || n > 2)
        return;
    const bool toBlack = n == 2;
    t.NewImage.SetAlpha(255);
    if (toBlack)
        t.OldImage.SetAlpha(255);
    const FadeSchedule schedule = ComputeFadeSchedule(t.Duration());
    const std::uint32_t delay = static_cast<std::uint32_t>(std::min(schedule.DelayMs, 100));
    // Each frame is composed whole, straight where it is shown when the presenter can take
    // it so (else into Frame): composing it in Scratch and drawing that would show the same
    // picture at the cost of one more full copy per frame.
    // Every pixel is written again each frame and Accumulated never changes during a fade,
    // so restoring Frame from it between frames would be a wasted full copy: the frame is
    // begun once.
    const std::vector<Color32> blackRow(static_cast<std::size_t>(std::max(t.Width, 0)), kOpaqueBlack);
    t.BeginFrame();
    // Step k of the schedule (level 1 + k * Step, added up step by step) is due k * delay ms
    // after the start, and the fade ends when the step past the last level is due. A frame
    // ready before the next step is due waits for it, so frames on time show every step at
    // its time. A frame that took longer makes the next one late: the steps whose time has
    // passed are skipped, so a slow machine shows fewer steps but the fade still lasts its
    // duration.
    const std::uint32_t start = t.Now();
    std::uint32_t step = 0;
    for (double level = 1.0; level < 255 && !t.StopRequested();) {
        const int opacity = Nearest(level);
        t.PresentComposedFrame([&](Bitmap32& target) {
            if (!toBlack)
                ComposeFade(target, &t.OldImage, t.NewImage, opacity, blackRow);
            else if (level >= 127)
                ComposeFade(target, nullptr, t.NewImage, std::min((opacity - 127) * 2, 255), blackRow);
            else
                ComposeFade(target, nullptr, t.OldImage, 255 - Nearest(level * 2), blackRow);
        });
        ++step;
        level += schedule.Step;
        const std::uint32_t elapsed = t.Now() - start;
        while (level < 255 && elapsed >= (step + 1) * delay) {
            ++step;
            level += schedule.Step;
        }
        if (elapsed < step * delay)
            t.Sleep(step * delay - elapsed);
        // A display slower than the schedule shows the step due when it is ready.
        t.SleepToNextFrame(0);
    }
}

void DoFadeUnfold(TransitionContext& t, int n)
{
    if (n < 1 || n > 4)
        return;
    const FadeUnfoldSpec& s = kFadeUnfolds[n];
    const int W = t.Width, H = t.Height;
    const int L = s.Vertical ? W : H;
    const int C = (L + 9) / 10;  // Ceil(L / 10)
    auto along = [&](int a, int b) { return a * L + b * C; };

    TSmoothFold edge;
    TFoldFade band;
    const std::int32_t td = t.Duration();
    if (s.Vertical) {
        edge.Init(along(s.EdgeFromL, s.EdgeFromC), 0, td, along(s.EdgeToL, s.EdgeToC), 0, 0, H, W, H, false);
        band.Init(along(s.BandFromL, s.BandFromC), 0, C, H, td, along(s.BandToL, s.BandToC), 0, t.NewImage, s.Mode);
    } else {
        edge.Init(0, along(s.EdgeFromL, s.EdgeFromC), td, 0, along(s.EdgeToL, s.EdgeToC), W, 0, W, H, false);
        band.Init(0, along(s.BandFromL, s.BandFromC), W, C, td, 0, along(s.BandToL, s.BandToC), t.NewImage, s.Mode);
    }

    for (;;) {
        t.BeginFrame();
        band.Step();
        if (!band.DstRect.IsEmpty()) {
            const Rect& r = band.DstRect;
            // The old picture under the band, then the band's new picture over it.
            for (int y = r.Top; y < r.Bottom; ++y)
                std::memcpy(t.Scratch.Row(y) + r.Left, t.OldImage.Row(y) + r.Left, sizeof(Color32) * r.Width());
            Draw(t.Scratch, {r.Left, r.Top}, band.Band, band.LocalRect, DrawMode::Blend);
            t.SrcRect = t.DstRect = r;
            t.DrawScratchPart(true);
        }
        const bool running = edge.Step();
        if (!edge.DstRect.IsEmpty()) {
            t.SrcRect = edge.SrcRect;
            t.DstRect = edge.DstRect;
            t.DrawNewPart();
        }
        if (running)
            t.PresentFrame();
        if (!running || t.StopRequested())
            break;
        t.SleepToNextFrame(2);
    }
}

}  // namespace lumivane

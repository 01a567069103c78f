// Random cell effects (96..100) and spiral sweeps (101, 102).
//
// The random effects uncover the new picture piece by piece in a shuffled order and pace
// themselves so that the last piece arrives when the duration runs out; the spirals move
// a block one eighth of the picture in size along a rectangular spiral.

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "common/Random.h"
#include "trans/Effects.h"
#include "trans/MaskReveal.h"
#include "trans/ShapeFill.h"
#include "trans/TransitionContext.h"

namespace lumivane {

namespace {

constexpr int MaxDelayMs = 100;
constexpr int IdleDelayMs = 2;

enum class PieceKind {
    HorizontalBand,
    VerticalBand,
    Rectangle,
    Ellipse,
};

struct CellVariant {
    PieceKind Kind;
    int GridDivisor;   // h = (H or W) div GridDivisor, or FixedGrid when not 0
    int FixedGrid;
    bool ManyPerFrame;  // count = max(1, (h div 4) * 4) pieces per frame, else one
};

// Indexed by n - 1 (effects 96..100).
constexpr CellVariant CellVariants[] = {
    {PieceKind::HorizontalBand, 2, 0, false},  // 96 Random Horizontal Lines: h = H div 2 bands
    {PieceKind::VerticalBand, 4, 0, false},    // 97 Random Vertical Lines: h = W div 4 bands
    {PieceKind::Rectangle, 4, 0, true},        // 98 Random Rectangles: h = H div 4
    {PieceKind::Ellipse, 8, 0, true},          // 99 Random Ellipses: h = H div 8
    {PieceKind::Ellipse, 0, 10, false},        // 100 Random Large Ellipses: h = 10
};

// For k from 0 to length - 1, swaps entry k with one at a random index.
template <typename T>
void Shuffle(std::vector<T>& list)
{
    const int length = static_cast<int>(list.size());
    for (int k = 0; k < length; ++k)
        std::swap(list[k], list[Random(length)]);
}

int DelayMs(double delay) { return FloorToInt(delay); }

void SleepDelay(TransitionContext& t, int delay)
{
    if (delay > 0)
        t.Sleep(static_cast<std::uint32_t>(std::min(delay, MaxDelayMs)));
}

}  // namespace

void DoRandomCells(TransitionContext& t, int n)
{
    if (t.Width <= 0 || t.Height <= 0 || n < 1 || n > static_cast<int>(std::size(CellVariants)))
        return;
    const CellVariant& variant = CellVariants[n - 1];
    const int W = t.Width;
    const int H = t.Height;
    const bool bands = variant.Kind == PieceKind::HorizontalBand || variant.Kind == PieceKind::VerticalBand;

    // A picture too small for one piece per grid step still gets one piece, so no grid
    // division is by zero.
    int h = variant.FixedGrid;
    if (h == 0)
        h = (variant.Kind == PieceKind::VerticalBand ? W : H) / variant.GridDivisor;
    h = std::max(h, 1);
    const int count = variant.ManyPerFrame ? std::max(1, (h / 4) * 4) : 1;
    // A bound on the number of frames (none at all for a picture under 4 rows).
    const std::int64_t quarter = H / 4;
    const std::int64_t frameLimit = quarter * quarter * quarter;

    const double duration = t.Duration();
    std::vector<int> bandOrder;
    std::vector<Point> cells;  // (column, row) for column and row in 0..h
    std::unique_ptr<MaskReveal> reveal;
    if (!bands)
        reveal = std::make_unique<MaskReveal>(t);

    const std::uint32_t start = t.Now();
    std::int64_t frame = 0;
    bool finished = false;
    while (!finished && !t.StopRequested() && frame < frameLimit) {
        if (bands)
            t.BeginFrame();
        const double rest = 1 - ElapsedMs(t, start) / DurationForProgress(t);
        int delay = IdleDelayMs;
        if (bands) {
            if (frame == 0) {
                bandOrder.resize(h);
                for (int l = 0; l < h; ++l)
                    bandOrder[l] = l;
                Shuffle(bandOrder);
            }
            const int l = bandOrder.back();
            bandOrder.pop_back();
            if (variant.Kind == PieceKind::HorizontalBand)
                DrawNewRect(t, {0, H * l / h, W, H * (l + 1) / h});
            else
                DrawNewRect(t, {W * l / h, 0, W * (l + 1) / h, H});
            finished = bandOrder.empty();
            if (!finished)
                delay = DelayMs(duration * rest / static_cast<double>(bandOrder.size()));
            t.PresentFrame();
        } else {
            if (frame == 0) {
                const int side = h + 1;
                cells.resize(static_cast<std::size_t>(side) * side);
                for (int row = 0; row < side; ++row) {
                    for (int column = 0; column < side; ++column)
                        cells[column + side * row] = {column, row};
                }
                Shuffle(cells);
            }
            SpanMask& mask = reveal->Mask();
            for (int taken = 0; taken < count && !cells.empty(); ++taken) {
                const auto [c, r] = cells.back();
                cells.pop_back();
                if (variant.Kind == PieceKind::Rectangle)
                    mask.AddRect({W * c / h, H * r / h, W * (c + 1) / h, H * (r + 1) / h});
                else  // the ellipse spans two cells each way, centred on grid point (c, r)
                    mask.AddEllipse({W * (c - 1) / h, H * (r - 1) / h, W * (c + 1) / h, H * (r + 1) / h});
            }
            finished = cells.empty();
            if (!finished)
                delay = DelayMs(duration * rest / (static_cast<double>(cells.size()) / count));
            reveal->PresentFrame();
        }
        ++frame;
        SleepDelay(t, delay);
    }
}

void DoSpiralSweep(TransitionContext& t, int n)
{
    if (t.Width <= 0 || t.Height <= 0 || (n != 1 && n != 2))
        return;
    const bool insideOut = n == 1;
    const int W = t.Width;
    const int H = t.Height;
    const Rect picture{0, 0, W, H};
    const int e = (W + 7) / 8;   // the block, Ceil(W / 8) x Ceil(H / 8)
    const int f = (H + 7) / 8;
    const int v = (H + 63) / 64;  // pixels per frame, Ceil(H / 64)

    // The spiral's path length, against which the remaining time is spread.
    std::int64_t total = W + (H - f);
    {
        std::int64_t a = W - e;
        std::int64_t b = H - 2 * f;
        while (a > 0 && b > 0) {
            total += a;
            a -= e;
            if (a > 0)
                total += b;
            b -= f;
        }
    }

    int left = insideOut ? W / 2 - e : -1;
    int top = insideOut ? H / 2 - f : -1;
    int right = insideOut ? W / 2 : W - e + 1;
    int bottom = insideOut ? H / 2 : H - f + 1;
    int x = insideOut ? left : 0;
    int y = insideOut ? top : 0;
    int vx = v;
    int vy = 0;
    std::int64_t travelled = 0;
    // The limits move by a block at every turn, so the spiral ends after a few dozen
    // turns; the bound only guards against a geometry that never meets its end test.
    const std::int64_t frameLimit = 8 * (total / v + 64);

    const double duration = t.Duration();
    std::uint32_t start = t.Now();
    bool done = false;
    for (std::int64_t frame = 0; !done && !t.StopRequested() && frame < frameLimit; ++frame) {
        t.BeginFrame();
        DrawNewRect(t, Rect{x, y, x + e, y + f}.Intersected(picture));
        t.PresentFrame();

        const std::uint32_t now = t.Now();
        if (now < start)  // the clock wrapped
            start = 0;
        const double elapsed = static_cast<double>(now - start);
        const std::int64_t remaining = total - travelled;
        if (elapsed < duration && remaining > 0)
            SleepDelay(t, DelayMs((std::abs(vx) + std::abs(vy)) * (duration - elapsed) / remaining));

        x += vx;
        y += vy;
        travelled += std::abs(vx) + std::abs(vy);

        // Turn at the limits; the inside-out spiral widens them by a block at every turn,
        // the outside-in one narrows them.
        const int growX = insideOut ? e : -e;
        const int growY = insideOut ? f : -f;
        if (vx > 0 && x >= right) {
            top -= growY;
            travelled -= x - right;
            x = right;
            vy = vx;
            vx = 0;
        } else if (vy > 0 && y >= bottom) {
            right += growX;
            travelled -= y - bottom;
            y = bottom;
            vx = -vy;
            vy = 0;
        } else if (vx < 0 && x <= left) {
            bottom += growY;
            travelled -= left - x;
            x = left;
            vy = vx;
            vx = 0;
        } else if (vy < 0 && y <= top) {
            left -= growX;
            travelled -= top - y;
            y = top;
            vx = -vy;
            vy = 0;
        }
        done = insideOut ? (x <= 0 && y <= 0) : (right < left || bottom < top);
    }
}

}  // namespace lumivane

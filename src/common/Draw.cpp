#include "common/Draw.h"

#include "common/DrawKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace lumivane {

// The pixel arithmetic is stated in Draw.h; the row loops in DrawKernels.cpp carry it
// out. Here every verb clips, chooses its loop once and walks the rows.

namespace {

void CopyRow(Color32* dst, const Color32* src, int count, std::uint32_t)
{
    std::memcpy(dst, src, static_cast<std::size_t>(count) * sizeof(Color32));
}

using RowFunction = void (*)(Color32* dst, const Color32* src, int count, std::uint32_t master);

// Chooses the row loop once per call. Returns null when the call changes nothing.
RowFunction ChooseRowFunction(DrawMode mode, MasterAlpha alpha)
{
    if (alpha.Value == 0)
        return nullptr;
    if (mode == DrawMode::Opaque)
        return alpha.Value == 255 ? CopyRow : kernels::Fastest().LerpRow;
    return kernels::Fastest().BlendRow;
}

// Bilinear sampling table for one axis: destination index -> first source index and the
// weight (0..StretchOne) of the next one. At the last index the weight is 0, so the sample is
// the edge pixel itself whatever its neighbour holds.
struct AxisTable {
    std::vector<std::int32_t> Index;
    std::vector<std::uint32_t> Weight;
    std::vector<std::uint64_t> WeightPatterns;  // for the column loop
};

void BuildAxisTable(AxisTable& table, int dstLength, int srcStart, int srcLength, int clampLow, int clampHigh)
{
    table.Index.resize(static_cast<std::size_t>(dstLength));
    table.Weight.resize(static_cast<std::size_t>(dstLength));
    table.WeightPatterns.resize(static_cast<std::size_t>(dstLength));
    const double scale = static_cast<double>(srcLength) / dstLength;
    for (int i = 0; i < dstLength; ++i) {
        // Pixel centres map to pixel centres.
        double position = srcStart + (i + 0.5) * scale - 0.5;
        position = std::clamp(position, static_cast<double>(clampLow), static_cast<double>(clampHigh));
        const long fixed = std::lround(position * kernels::StretchOne);
        int index = static_cast<int>(fixed >> kernels::StretchBits);
        std::uint32_t weight = static_cast<std::uint32_t>(fixed & (kernels::StretchOne - 1));
        if (index >= clampHigh) {
            index = clampHigh;
            weight = 0;
        }
        const std::size_t k = static_cast<std::size_t>(i);
        table.Index[k] = index;
        table.Weight[k] = weight;
        table.WeightPatterns[k] = kernels::StretchWeightPattern(weight);
    }
}

// Per-thread scratch, reused from call to call so a frame loop never allocates.
struct Scratch {
    AxisTable Columns;
    AxisTable Rows;
    std::vector<Color32> VerticalRow;
    std::vector<Color32> OutputRow;
};

Scratch& ThreadScratch()
{
    thread_local Scratch scratch;
    return scratch;
}

// The columns [first, end) of the target row whose pixel centres map into [low, high)
// along one source axis, where the source coordinate is slope * x + offset.
void LimitSpan(double slope, double offset, double low, double high, double& first, double& end)
{
    if (std::abs(slope) < 1e-12) {
        if (!(offset >= low && offset < high))
            end = first;
        return;
    }
    if (slope > 0) {
        first = std::max(first, std::ceil((low - offset) / slope));
        end = std::min(end, std::ceil((high - offset) / slope));
    } else {
        first = std::max(first, std::floor((high - offset) / slope) + 1);
        end = std::min(end, std::floor((low - offset) / slope) + 1);
    }
}

}  // namespace

AffineTransform AffineTransform::Rotation(double radians)
{
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    return {c, -s, 0, s, c, 0};
}

AffineTransform AffineTransform::Multiplied(const AffineTransform& o) const
{
    return {A * o.A + B * o.D, A * o.B + B * o.E, A * o.C + B * o.F + C,
            D * o.A + E * o.D, D * o.B + E * o.E, D * o.C + E * o.F + F};
}

bool AffineTransform::Invert(AffineTransform& inverse) const
{
    const double determinant = A * E - B * D;
    if (!std::isfinite(determinant) || std::abs(determinant) < 1e-12)
        return false;
    const double r = 1.0 / determinant;
    inverse = {E * r, -B * r, (B * F - E * C) * r, -D * r, A * r, (D * C - A * F) * r};
    return true;
}

void Draw(Bitmap32& dst, Point at, const Bitmap32& src, const Rect& srcRect, DrawMode mode, MasterAlpha alpha)
{
    const RowFunction row = ChooseRowFunction(mode, alpha);
    if (!row)
        return;
    // Clip the source rectangle to the source, moving the target position with it.
    const Rect source = srcRect.Intersected(src.BoundsRect());
    if (source.IsEmpty())
        return;
    const int dx = at.X - srcRect.Left;
    const int dy = at.Y - srcRect.Top;
    const Rect target = source.Translated(dx, dy).Intersected(dst.BoundsRect());
    if (target.IsEmpty())
        return;
    const int width = target.Width();
    for (int y = target.Top; y < target.Bottom; ++y)
        row(dst.Row(y) + target.Left, src.Row(y - dy) + (target.Left - dx), width, alpha.Value);
}

void Draw(Bitmap32& dst, Point at, const Bitmap32& src, DrawMode mode, MasterAlpha alpha)
{
    Draw(dst, at, src, src.BoundsRect(), mode, alpha);
}

void StretchDraw(Bitmap32& dst, const Rect& dstRect, const Bitmap32& src, const Rect& srcRect, DrawMode mode,
                 MasterAlpha alpha)
{
    if (dstRect.IsEmpty() || srcRect.IsEmpty())
        return;
    if (dstRect.Width() == srcRect.Width() && dstRect.Height() == srcRect.Height()) {
        Draw(dst, {dstRect.Left, dstRect.Top}, src, srcRect, mode, alpha);
        return;
    }
    const RowFunction row = ChooseRowFunction(mode, alpha);
    if (!row)
        return;
    // Samples never leave the part of the source rectangle that lies inside the source.
    const Rect readable = srcRect.Intersected(src.BoundsRect());
    if (readable.IsEmpty())
        return;
    const Rect target = dstRect.Intersected(dst.BoundsRect());
    if (target.IsEmpty())
        return;

    Scratch& scratch = ThreadScratch();
    // Tables cover the whole destination rectangle; only the visible part is used.
    // Column indices count from the readable part's left edge.
    BuildAxisTable(scratch.Columns, dstRect.Width(), srcRect.Left - readable.Left, srcRect.Width(), 0,
                   readable.Width() - 1);
    BuildAxisTable(scratch.Rows, dstRect.Height(), srcRect.Top, srcRect.Height(), readable.Top,
                   readable.Bottom - 1);
    const kernels::PixelKernels& kernels = kernels::Fastest();
    const int width = target.Width();
    const int firstColumn = target.Left - dstRect.Left;
    const int sourceWidth = readable.Width();
    // One pixel of padding: the column loop reads index + 1 with weight 0 at the edge.
    scratch.VerticalRow.resize(static_cast<std::size_t>(sourceWidth) + 1);
    Color32* vertical = scratch.VerticalRow.data();
    // Opaque full-strength drawing writes straight into the target row.
    const bool direct = row == CopyRow;
    if (!direct)
        scratch.OutputRow.resize(static_cast<std::size_t>(width));

    for (int y = target.Top; y < target.Bottom; ++y) {
        const std::size_t r = static_cast<std::size_t>(y - dstRect.Top);
        const Color32* row0 = src.Row(scratch.Rows.Index[r]) + readable.Left;
        const std::uint32_t wy = scratch.Rows.Weight[r];
        const Color32* row1 = wy == 0 ? row0 : src.Row(scratch.Rows.Index[r] + 1) + readable.Left;
        // A large picture shrunk skips source rows, which the hardware prefetcher does not
        // foresee: fetch the next target row's source rows while mixing this one's.
        const bool ahead = y + 1 < target.Bottom;
        const Color32* next0 = ahead ? src.Row(scratch.Rows.Index[r + 1]) + readable.Left : nullptr;
        const Color32* next1 = ahead && scratch.Rows.Weight[r + 1] != 0
                                   ? src.Row(scratch.Rows.Index[r + 1] + 1) + readable.Left
                                   : next0;
        constexpr int Chunk = 64;
        for (int start = 0; start < sourceWidth; start += Chunk) {
            const int count = std::min(Chunk, sourceWidth - start);
            if (ahead)
                for (int i = 0; i < count; i += 16) {
                    __builtin_prefetch(next0 + start + i);
                    __builtin_prefetch(next1 + start + i);
                }
            if (wy == 0)
                std::memcpy(vertical + start, row0 + start, static_cast<std::size_t>(count) * sizeof(Color32));
            else
                kernels.MixRows(vertical + start, row0 + start, row1 + start, count, wy);
        }
        vertical[sourceWidth] = vertical[sourceWidth - 1];
        Color32* output = direct ? dst.Row(y) + target.Left : scratch.OutputRow.data();
        kernels.MixColumns(output, vertical, scratch.Columns.Index.data() + firstColumn,
                           scratch.Columns.WeightPatterns.data() + firstColumn, width);
        if (!direct)
            row(dst.Row(y) + target.Left, output, width, alpha.Value);
    }
}

void TransformDraw(Bitmap32& dst, const Bitmap32& src, const AffineTransform& transform, DrawMode mode,
                   MasterAlpha alpha)
{
    const RowFunction row = ChooseRowFunction(mode, alpha);
    if (!row || src.IsEmpty() || dst.IsEmpty())
        return;
    AffineTransform inverse;
    if (!transform.Invert(inverse))
        return;
    // A picture shrunk a million times covers no pixel's centre worth drawing, and its
    // steps would not fit the fixed-point sampler.
    if (!(std::abs(inverse.A) < 1e6 && std::abs(inverse.D) < 1e6))
        return;

    // The bounding box of the transformed source, in target pixels.
    const double w = src.Width();
    const double h = src.Height();
    const double xs[4] = {0, w, 0, w};
    const double ys[4] = {0, 0, h, h};
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (int i = 0; i < 4; ++i) {
        const double tx = transform.A * xs[i] + transform.B * ys[i] + transform.C;
        const double ty = transform.D * xs[i] + transform.E * ys[i] + transform.F;
        minX = std::min(minX, tx);
        maxX = std::max(maxX, tx);
        minY = std::min(minY, ty);
        maxY = std::max(maxY, ty);
    }
    const Rect bounds = dst.BoundsRect();
    const double left = std::max(std::floor(minX), static_cast<double>(bounds.Left));
    const double top = std::max(std::floor(minY), static_cast<double>(bounds.Top));
    const double right = std::min(std::ceil(maxX), static_cast<double>(bounds.Right));
    const double bottom = std::min(std::ceil(maxY), static_cast<double>(bounds.Bottom));
    if (!(left < right && top < bottom))
        return;
    const Rect box{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right), static_cast<int>(bottom)};

    // A target pixel is drawn when its centre maps inside the source; the sample is then
    // taken bilinearly around that point, clamped to the source's edge pixels. Edges are
    // not antialiased: a pixel is either drawn or left alone. All coordinates below are
    // in target pixels unless named u and v (source pixels).
    Scratch& scratch = ThreadScratch();
    scratch.OutputRow.resize(static_cast<std::size_t>(box.Width()));
    Color32* output = scratch.OutputRow.data();
    const bool direct = row == CopyRow;
    // The SIMD sampler reads 2 x 2 neighbourhoods, which a one-pixel-wide source lacks.
    const kernels::SampleRunFunction sample = src.Width() >= 2 && src.Height() >= 2
                                                  ? kernels::Fastest().SampleRun
                                                  : kernels::Portable().SampleRun;
    constexpr double One = 65536.0;
    kernels::AffineRun run{src.Bits(), src.Width(), static_cast<std::int64_t>(src.Width() - 1) << 16,
                           static_cast<std::int64_t>(src.Height() - 1) << 16, 0, 0,
                           std::llround(inverse.A * One), std::llround(inverse.D * One)};
    // Four target rows down is this far through the source; the sampler fetches that far
    // ahead. A transform that leaps more than a picture's height per row gets no hint.
    const double aheadRows = std::round(4 * inverse.E);
    const double aheadColumns = std::round(4 * inverse.B);
    if (std::abs(aheadRows) <= src.Height() && std::abs(aheadColumns) <= src.Width()) {
        run.PrefetchAhead = static_cast<std::ptrdiff_t>(aheadRows) * src.Width() +
                            static_cast<std::ptrdiff_t>(aheadColumns);
        if (run.PrefetchAhead == 0)
            run.PrefetchAhead = src.Width();
    }
    for (int y = box.Top; y < box.Bottom; ++y) {
        // The source point of the centre of pixel x of this row is (A x + uRow, D x + vRow).
        const double cy = y + 0.5;
        const double uRow = inverse.A * 0.5 + inverse.B * cy + inverse.C;
        const double vRow = inverse.D * 0.5 + inverse.E * cy + inverse.F;
        double first = box.Left;
        double end = box.Right;
        LimitSpan(inverse.A, uRow, 0, w, first, end);
        LimitSpan(inverse.D, vRow, 0, h, first, end);
        if (!(first < end))
            continue;
        const int x0 = static_cast<int>(first);
        const int count = static_cast<int>(end) - x0;
        // Samples sit half a pixel up and left of the point: pixel i covers [i, i + 1).
        run.U0 = std::llround((inverse.A * x0 + uRow - 0.5) * One);
        run.V0 = std::llround((inverse.D * x0 + vRow - 0.5) * One);
        Color32* target = dst.Row(y) + x0;
        if (direct) {
            sample(target, run, count);
        } else {
            sample(output, run, count);
            row(target, output, count, alpha.Value);
        }
    }
}

void FillRect(Bitmap32& dst, const Rect& rect, Color32 color, DrawMode mode)
{
    const Rect target = rect.Intersected(dst.BoundsRect());
    if (target.IsEmpty())
        return;
    if (mode == DrawMode::Blend && AlphaOf(color) != 255) {
        if (AlphaOf(color) == 0)
            return;
        std::vector<Color32>& colorRow = ThreadScratch().OutputRow;
        colorRow.assign(static_cast<std::size_t>(target.Width()), color);
        for (int y = target.Top; y < target.Bottom; ++y)
            kernels::Fastest().BlendRow(dst.Row(y) + target.Left, colorRow.data(), target.Width(), 255);
        return;
    }
    for (int y = target.Top; y < target.Bottom; ++y)
        std::fill(dst.Row(y) + target.Left, dst.Row(y) + target.Right, color);
}

void FrameRect(Bitmap32& dst, const Rect& rect, Color32 color, int thickness, DrawMode mode)
{
    if (rect.IsEmpty() || thickness <= 0)
        return;
    // The four sides do not overlap, so a blended outline is blended once everywhere.
    const int t = std::min({thickness, (rect.Width() + 1) / 2, (rect.Height() + 1) / 2});
    FillRect(dst, {rect.Left, rect.Top, rect.Right, rect.Top + t}, color, mode);
    FillRect(dst, {rect.Left, std::max(rect.Top + t, rect.Bottom - t), rect.Right, rect.Bottom}, color, mode);
    const int innerTop = rect.Top + t;
    const int innerBottom = std::max(innerTop, rect.Bottom - t);
    FillRect(dst, {rect.Left, innerTop, rect.Left + t, innerBottom}, color, mode);
    FillRect(dst, {std::max(rect.Left + t, rect.Right - t), innerTop, rect.Right, innerBottom}, color, mode);
}

}  // namespace lumivane

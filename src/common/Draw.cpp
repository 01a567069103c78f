#include "common/Draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace lumivane {

// Pixel arithmetic shared by every verb.
//
// Blend: the effective alpha is a = round(srcAlpha * master / 255); each colour channel
// becomes round((src * a + dst * (255 - a)) / 255) and the alpha becomes
// round((255 * a + dstAlpha * (255 - a)) / 255), the usual "over" operator, which is
// 255 whenever either side is opaque. So master 255 over an opaque source gives the
// source exactly, and master 0 (or a transparent source) leaves the target as it was.
//
// Opaque: the source replaces the target, alpha included. With a master alpha m below
// 255 every channel, alpha included, becomes round((src * m + dst * (255 - m)) / 255):
// a cross-fade that treats the source's own alpha as just another channel.
//
// All sums stay below 65536, so each step fits a 16-bit lane and nothing wraps.

namespace {

// round(x / 255) for 0 <= x <= 255 * 255; 255 is odd, so there is never a tie.
inline std::uint32_t Div255(std::uint32_t x) { return (x + 127) / 255; }

inline Color32 LerpPixel(Color32 dst, Color32 src, std::uint32_t a)
{
    const std::uint32_t inverse = 255 - a;
    Color32 out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t s = (src >> shift) & 0xFF;
        const std::uint32_t d = (dst >> shift) & 0xFF;
        out |= Div255(s * a + d * inverse) << shift;
    }
    return out;
}

inline Color32 BlendPixel(Color32 dst, Color32 src, std::uint32_t master)
{
    const std::uint32_t a = Div255(AlphaOf(src) * master);
    // The alpha channel is the colour formula with a source value of 255.
    return LerpPixel(dst, src | 0xFF000000u, a);
}

void CopyRow(Color32* dst, const Color32* src, int count, std::uint32_t)
{
    std::memcpy(dst, src, static_cast<std::size_t>(count) * sizeof(Color32));
}

void LerpRow(Color32* dst, const Color32* src, int count, std::uint32_t master)
{
    for (int i = 0; i < count; ++i)
        dst[i] = LerpPixel(dst[i], src[i], master);
}

void BlendRow(Color32* dst, const Color32* src, int count, std::uint32_t master)
{
    for (int i = 0; i < count; ++i) {
        const Color32 s = src[i];
        const std::uint32_t sa = AlphaOf(s);
        if (sa == 255 && master == 255)
            dst[i] = s;
        else if (sa != 0)
            dst[i] = BlendPixel(dst[i], s, master);
    }
}

using RowFunction = void (*)(Color32* dst, const Color32* src, int count, std::uint32_t master);

// Chooses the row loop once per call. Returns null when the call changes nothing.
RowFunction ChooseRowFunction(DrawMode mode, MasterAlpha alpha)
{
    if (alpha.Value == 0)
        return nullptr;
    if (mode == DrawMode::Opaque)
        return alpha.Value == 255 ? CopyRow : LerpRow;
    return BlendRow;
}

// Bilinear sampling tables for one axis: destination index -> first source index and the
// weight (0..256) of the next one. The second index is clamped, so an edge reads itself.
struct AxisTable {
    std::vector<int> Index0;
    std::vector<int> Index1;
    std::vector<std::uint32_t> Weight;
};

void BuildAxisTable(AxisTable& table, int dstLength, int srcStart, int srcLength, int clampLow, int clampHigh)
{
    table.Index0.resize(static_cast<std::size_t>(dstLength));
    table.Index1.resize(static_cast<std::size_t>(dstLength));
    table.Weight.resize(static_cast<std::size_t>(dstLength));
    const double scale = static_cast<double>(srcLength) / dstLength;
    for (int i = 0; i < dstLength; ++i) {
        // Pixel centres map to pixel centres.
        double position = srcStart + (i + 0.5) * scale - 0.5;
        position = std::clamp(position, static_cast<double>(clampLow), static_cast<double>(clampHigh));
        const int fixed = static_cast<int>(std::lround(position * 256.0));
        int index = fixed >> 8;
        std::uint32_t weight = static_cast<std::uint32_t>(fixed & 0xFF);
        if (index >= clampHigh) {
            index = clampHigh;
            weight = 0;
        }
        table.Index0[static_cast<std::size_t>(i)] = index;
        table.Index1[static_cast<std::size_t>(i)] = std::min(index + 1, clampHigh);
        table.Weight[static_cast<std::size_t>(i)] = weight;
    }
}

inline Color32 MixPixels(Color32 p0, Color32 p1, std::uint32_t weight)
{
    const std::uint32_t inverse = 256 - weight;
    Color32 out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t c0 = (p0 >> shift) & 0xFF;
        const std::uint32_t c1 = (p1 >> shift) & 0xFF;
        out |= ((c0 * inverse + c1 * weight + 128) >> 8) << shift;
    }
    return out;
}

// Per-thread scratch, reused from call to call so a frame loop never allocates.
struct StretchScratch {
    AxisTable Columns;
    AxisTable Rows;
    std::vector<Color32> VerticalRow;
    std::vector<Color32> OutputRow;
};

StretchScratch& ThreadScratch()
{
    thread_local StretchScratch scratch;
    return scratch;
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

    StretchScratch& scratch = ThreadScratch();
    // Tables cover the whole destination rectangle; only the visible part is used.
    BuildAxisTable(scratch.Columns, dstRect.Width(), srcRect.Left, srcRect.Width(), readable.Left,
                   readable.Right - 1);
    BuildAxisTable(scratch.Rows, dstRect.Height(), srcRect.Top, srcRect.Height(), readable.Top,
                   readable.Bottom - 1);
    const int width = target.Width();
    const int firstColumn = target.Left - dstRect.Left;
    const int sourceWidth = readable.Width();
    scratch.VerticalRow.resize(static_cast<std::size_t>(sourceWidth));
    scratch.OutputRow.resize(static_cast<std::size_t>(width));
    Color32* vertical = scratch.VerticalRow.data() - readable.Left;  // indexed by source x
    Color32* output = scratch.OutputRow.data();

    for (int y = target.Top; y < target.Bottom; ++y) {
        const std::size_t r = static_cast<std::size_t>(y - dstRect.Top);
        const Color32* row0 = src.Row(scratch.Rows.Index0[r]);
        const Color32* row1 = src.Row(scratch.Rows.Index1[r]);
        const std::uint32_t wy = scratch.Rows.Weight[r];
        for (int x = readable.Left; x < readable.Right; ++x)
            vertical[x] = MixPixels(row0[x], row1[x], wy);
        for (int i = 0; i < width; ++i) {
            const std::size_t c = static_cast<std::size_t>(firstColumn + i);
            output[i] = MixPixels(vertical[scratch.Columns.Index0[c]], vertical[scratch.Columns.Index1[c]],
                                  scratch.Columns.Weight[c]);
        }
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
    // not antialiased: a pixel is either drawn or left alone.
    StretchScratch& scratch = ThreadScratch();
    scratch.OutputRow.resize(static_cast<std::size_t>(box.Width()));
    Color32* output = scratch.OutputRow.data();
    const int maxU = src.Width() - 1;
    const int maxV = src.Height() - 1;
    for (int y = box.Top; y < box.Bottom; ++y) {
        int runStart = -1;
        for (int x = box.Left; x <= box.Right; ++x) {
            bool inside = false;
            Color32 sample = 0;
            if (x < box.Right) {
                const double cx = x + 0.5;
                const double cy = y + 0.5;
                const double u = inverse.A * cx + inverse.B * cy + inverse.C;
                const double v = inverse.D * cx + inverse.E * cy + inverse.F;
                inside = u >= 0 && u < w && v >= 0 && v < h;
                if (inside) {
                    const int fu = static_cast<int>(std::lround(std::clamp(u - 0.5, 0.0, static_cast<double>(maxU)) * 256));
                    const int fv = static_cast<int>(std::lround(std::clamp(v - 0.5, 0.0, static_cast<double>(maxV)) * 256));
                    const int u0 = fu >> 8;
                    const int v0 = fv >> 8;
                    const int u1 = std::min(u0 + 1, maxU);
                    const int v1 = std::min(v0 + 1, maxV);
                    const Color32 top0 = MixPixels(src.Pixel(u0, v0), src.Pixel(u1, v0), fu & 0xFF);
                    const Color32 bottom0 = MixPixels(src.Pixel(u0, v1), src.Pixel(u1, v1), fu & 0xFF);
                    sample = MixPixels(top0, bottom0, fv & 0xFF);
                }
            }
            if (inside) {
                if (runStart < 0)
                    runStart = x;
                output[x - runStart] = sample;
            } else if (runStart >= 0) {
                row(dst.Row(y) + runStart, output, x - runStart, alpha.Value);
                runStart = -1;
            }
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
        for (int y = target.Top; y < target.Bottom; ++y) {
            Color32* p = dst.Row(y);
            for (int x = target.Left; x < target.Right; ++x)
                p[x] = BlendPixel(p[x], color, 255);
        }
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

/*
 * Paints two-colour background gradients onto a bitmap. FillGradient lays down colour 1, then
 * hands the bitmap to one routine chosen by fill style; that routine walks its shapes from step 0
 * to a last step and asks GradientStepColor for the colour of each. Where shapes overlap, later
 * steps paint over earlier ones, so the drawing order is part of the picture. GradientFill wraps
 * this for a canvas whose size may differ from the gradient's, and FillStyleOfGradientStyle turns
 * a package's style number into the fill style these two expect.
 */
#include "display/Gradient.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "display/Raster.h"

namespace lumivane {

Color32 GradientStepColor(std::uint32_t colour1Bgr, std::uint32_t colour2Bgr, int k, int n)
{
    // The share added to the start value is signed, so falling channels work like rising ones:
    // from 200 to 100 with k = 51 and n = 255 it is -20, giving 180.
    auto channel = [&](int shift) {
        const int from = static_cast<int>((colour1Bgr >> shift) & 0xFF);
        const int to = static_cast<int>((colour2Bgr >> shift) & 0xFF);
        const auto value = from + MulDivRound(k, to - from, n);
        // A k outside 0..n would carry the value past a byte, so it is held at the nearest end of
        // the range.
        return static_cast<std::uint32_t>(std::clamp<std::int64_t>(value, 0, 255));
    };
    // In 0x00BBGGRR, shift 0 is red, 8 is green and 16 is blue.
    return Rgb(channel(0), channel(8), channel(16));
}

int FillStyleOfGradientStyle(int gradientStyle)
{
    // The index is the package's style. Styles start at 1, so entry 0 only repeats the fallback
    // below.
    static constexpr std::array<int, 9> table = {0, 1, 0, 2, 3, 4, 5, 10, 12};
    if (gradientStyle < 0 || gradientStyle >= static_cast<int>(table.size()))
        return 0;
    return table[gradientStyle];
}

namespace {

constexpr int BandSteps = 256;  // steps of the band, rectangle, triangle and polygon styles

void FillVerticalBands(Bitmap32& target, std::uint32_t c1, std::uint32_t c2)
{
    const int w = target.Width();
    for (int k = 0; k < BandSteps; ++k) {
        // A band's right side is computed exactly like the next band's left side, so rounding
        // leaves neither gaps nor overlaps. At w = 1024, band 3 covers columns 12 to 15; below 256
        // columns some bands are empty.
        const int left = static_cast<int>(MulDivRound(k, w, BandSteps));
        const int right = static_cast<int>(MulDivRound(k + 1, w, BandSteps));
        FillSolidRect(target, {left, 0, right, target.Height()}, GradientStepColor(c1, c2, k, BandSteps - 1));
    }
}

void FillHorizontalBands(Bitmap32& target, std::uint32_t c1, std::uint32_t c2)
{
    const int h = target.Height();
    for (int k = 0; k < BandSteps; ++k) {
        const int top = static_cast<int>(MulDivRound(k, h, BandSteps));
        const int bottom = static_cast<int>(MulDivRound(k + 1, h, BandSteps));
        // Positions divide by 256 so that the last band ends at the bottom edge, but colours
        // divide by 255 so that this band gets exactly colour 2.
        FillSolidRect(target, {0, top, target.Width(), bottom}, GradientStepColor(c1, c2, k, BandSteps - 1));
    }
}

// 156 filled ellipses shrinking to the centre from a box a quarter larger than the bitmap
// on every side; the box moves inward before each one is drawn.
void FillEllipses(Bitmap32& target, std::uint32_t c1, std::uint32_t c2)
{
    constexpr int lastStep = 155;
    const double w = target.Width();
    const double h = target.Height();
    // The oversized start box makes the first ellipse reach past the corners of the bitmap; one
    // fitted to the edges would leave them in the plain colour 1.
    double left = -w / 4;
    double top = -h / 4;
    double right = w + w / 4 + 4;
    double bottom = h + h / 4 + 4;
    // Each side travels three quarters of the width, from a quarter outside to the middle. At w =
    // 1240 the step is 6, so the first ellipse spans -304 to 1548.
    const double stepX = (w / 4 + w / 2) / lastStep;
    const double stepY = (h / 4 + h / 2) / lastStep;
    for (int k = 0; k <= lastStep; ++k) {
        left += stepX;
        right -= stepX;
        top += stepY;
        bottom -= stepY;
        const Rect box{static_cast<int>(std::trunc(left)), static_cast<int>(std::trunc(top)),
                       static_cast<int>(std::trunc(right)), static_cast<int>(std::trunc(bottom))};
        FillEllipse(target, box, GradientStepColor(c1, c2, k, lastStep));
    }
}

// 256 filled rectangles from the whole bitmap shrinking to the centre; each is drawn
// before its sides move inward.
void FillShrinkingRectangles(Bitmap32& target, std::uint32_t c1, std::uint32_t c2)
{
    constexpr int lastStep = BandSteps - 1;
    const double w = target.Width();
    const double h = target.Height();
    double left = 0;
    double top = 0;
    double right = w;
    double bottom = h;
    // The sides move in doubles and are truncated only for drawing, so fractions of a step are not
    // lost. At w = 1020 the step is 2 and the rectangle of k = 10 spans 20 to 1000.
    const double stepX = w / 2 / lastStep;
    const double stepY = h / 2 / lastStep;
    for (int k = 0; k <= lastStep; ++k) {
        const Rect rect{static_cast<int>(std::trunc(left)), static_cast<int>(std::trunc(top)),
                        static_cast<int>(std::trunc(right)), static_cast<int>(std::trunc(bottom))};
        FillSolidRect(target, rect, GradientStepColor(c1, c2, k, lastStep));
        left += stepX;
        right -= stepX;
        top += stepY;
        bottom -= stepY;
    }
}

// One-pixel lines from both edges toward the middle, which gets colour 2. Rows when
// `horizontal`, columns otherwise.
void FillMirroredLines(Bitmap32& target, std::uint32_t c1, std::uint32_t c2, bool horizontal)
{
    const int length = horizontal ? target.Height() : target.Width();
    const int half = length / 2;
    for (int k = 0; k <= half; ++k) {
        const Color32 color = GradientStepColor(c1, c2, k, half);
        const int mirrored = length - 1 - k;
        if (horizontal) {
            FillSolidRect(target, {0, k, target.Width(), k + 1}, color);
            FillSolidRect(target, {0, mirrored, target.Width(), mirrored + 1}, color);
        } else {
            FillSolidRect(target, {k, 0, k + 1, target.Height()}, color);
            FillSolidRect(target, {mirrored, 0, mirrored + 1, target.Height()}, color);
        }
    }
}

// Four thin triangles per step with their apex at the centre and their bases walking
// round the edges: left edge down, right edge up, top edge right, bottom edge left.
void FillTriangleFan(Bitmap32& target, std::uint32_t c1, std::uint32_t c2)
{
    constexpr int lastStep = BandSteps - 1;
    const int w = target.Width();
    const int h = target.Height();
    const PointF centre{static_cast<double>(w / 2), static_cast<double>(h / 2)};
    for (int k = 0; k <= lastStep; ++k) {
        // The end of one base is the start of the next, by the same rounding, so neighbouring
        // triangles share an edge. With h = 510, step 10 has its left base from 20 to 22.
        const double x0 = static_cast<double>(MulDivRound(k, w, lastStep));
        const double x1 = static_cast<double>(MulDivRound(k + 1, w, lastStep));
        const double y0 = static_cast<double>(MulDivRound(k, h, lastStep));
        const double y1 = static_cast<double>(MulDivRound(k + 1, h, lastStep));
        const Color32 color = GradientStepColor(c1, c2, k, lastStep);
        // The four walks start in pairs at the top-left and bottom-right corners and end in pairs
        // at the other two. Colour 1 therefore meets colour 1 and colour 2 meets colour 2 at the
        // corners, and reversing one walk would put a hard seam there.
        const std::array<std::array<PointF, 3>, 4> triangles = {{
            {PointF{0, y0}, PointF{0, y1}, centre},
            {PointF{static_cast<double>(w), h - y0}, PointF{static_cast<double>(w), h - y1}, centre},
            {PointF{x0, 0}, PointF{x1, 0}, centre},
            {PointF{w - x0, static_cast<double>(h)}, PointF{w - x1, static_cast<double>(h)}, centre},
        }};
        for (const auto& triangle : triangles)
            FillPolygon(target, triangle, color);
    }
}

// A four-corner polygon per step whose top-left and bottom-right corners walk along the
// diagonal to the centre while the other two stay at (0, H) and (W, 0).
void FillFoldingPolygons(Bitmap32& target, std::uint32_t c1, std::uint32_t c2)
{
    constexpr int lastStep = BandSteps - 1;
    const int w = target.Width();
    const int h = target.Height();
    for (int k = 0; k <= lastStep; ++k) {
        // At k = 0 the polygon is the whole bitmap; at the last step both moving corners reach the
        // centre and it folds onto the diagonal. With w = 1020, k = 100 gives x = 200 and an
        // opposite corner at 820.
        const double x = static_cast<double>(MulDivRound(k, w / 2, lastStep));
        const double y = static_cast<double>(MulDivRound(k, h / 2, lastStep));
        const std::array<PointF, 4> corners = {PointF{x, y}, PointF{0, static_cast<double>(h)},
                                               PointF{w - x, h - y}, PointF{static_cast<double>(w), 0}};
        FillPolygon(target, corners, GradientStepColor(c1, c2, k, lastStep));
    }
}

}  // namespace

void FillGradient(Bitmap32& target, int fillStyle, std::uint32_t colour1Bgr, std::uint32_t colour2Bgr)
{
    if (target.IsEmpty())
        return;
    // Colour 1 under everything, so no pixel is left undefined whatever the geometry.
    target.Clear(ColorFromBgr(colour1Bgr));
    switch (fillStyle) {
    case 1:
        FillHorizontalBands(target, colour1Bgr, colour2Bgr);
        break;
    case 2:
        FillEllipses(target, colour1Bgr, colour2Bgr);
        break;
    case 3:
        FillShrinkingRectangles(target, colour1Bgr, colour2Bgr);
        break;
    case 4:
        FillMirroredLines(target, colour1Bgr, colour2Bgr, true);
        break;
    case 5:
        FillMirroredLines(target, colour1Bgr, colour2Bgr, false);
        break;
    case 10:
        FillTriangleFan(target, colour1Bgr, colour2Bgr);
        break;
    case 12:
        FillFoldingPolygons(target, colour1Bgr, colour2Bgr);
        break;
    // Fill style 0 has no case of its own and is drawn here along with unknown values.
    default:
        FillVerticalBands(target, colour1Bgr, colour2Bgr);
        break;
    }
}

// Only rect.Right and rect.Bottom count; Left and Top neither move nor crop the gradient.
void GradientFill(Bitmap32& canvas, int fillStyle, std::uint32_t colour1Bgr, const Rect& rect,
                  std::uint32_t colour2Bgr)
{
    if (rect.Right <= 0 || rect.Bottom <= 0)
        return;
    // With equal sizes the canvas can be painted directly, which saves a second bitmap and the
    // copy.
    if (canvas.Width() == rect.Right && canvas.Height() == rect.Bottom) {
        FillGradient(canvas, fillStyle, colour1Bgr, colour2Bgr);
        return;
    }
    Bitmap32 gradient(rect.Right, rect.Bottom);
    FillGradient(gradient, fillStyle, colour1Bgr, colour2Bgr);
    // The gradient is scaled to rect, not to the canvas: a canvas 600 wide with rect.Right = 800
    // shows the first 600 columns, and a wider canvas keeps its own pixels beyond column 799.
    const int width = std::min(canvas.Width(), gradient.Width());
    const int height = std::min(canvas.Height(), gradient.Height());
    for (int y = 0; y < height; ++y)
        std::memcpy(canvas.Row(y), gradient.Row(y), sizeof(Color32) * static_cast<std::size_t>(std::max(width, 0)));
}

}  // namespace lumivane

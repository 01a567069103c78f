/*
 * Turns rectangles, polygons and ellipses into horizontal runs of one colour. For polygons and
 * ellipses, the code works out where a row's centre line enters and leaves the shape and hands
 * that stretch to a shared span helper, which rounds and clips it sideways; the callers clip the
 * rows. Rectangles have whole-pixel edges and skip that helper.
 */
#include "display/Raster.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lumivane {

namespace {

// Fills the pixels of row y whose centres lie in [fromX, toX).
void FillSpan(Bitmap32& target, int y, double fromX, double toX, Color32 color)
{
    // The first centre at or after fromX is at x = ceil(fromX - 0.5).
    const int first = std::max(0, static_cast<int>(std::ceil(fromX - 0.5)));
    // Rounding both ends alike keeps the span half-open: 1.5 to 3.5 gives first 1 and end 3, so
    // pixels 1 and 2 are filled and a neighbour starting at 3.5 takes pixel 3.
    const int end = std::min(target.Width(), static_cast<int>(std::ceil(toX - 0.5)));
    if (first < end)
        std::fill(target.Row(y) + first, target.Row(y) + end, color);
}

}  // namespace

void FillSolidRect(Bitmap32& target, const Rect& rect, Color32 color)
{
    const Rect r = rect.Intersected(target.BoundsRect());
    if (r.IsEmpty())
        return;
    for (int y = r.Top; y < r.Bottom; ++y)
        std::fill(target.Row(y) + r.Left, target.Row(y) + r.Right, color);
}

void FillPolygon(Bitmap32& target, std::span<const PointF> corners, Color32 color)
{
    if (corners.size() < 3 || target.IsEmpty())
        return;
    double minY = corners[0].Y;
    double maxY = corners[0].Y;
    for (const PointF& p : corners) {
        minY = std::min(minY, p.Y);
        maxY = std::max(maxY, p.Y);
    }
    const int firstRow = std::max(0, static_cast<int>(std::ceil(minY - 0.5)));
    const int endRow = std::min(target.Height(), static_cast<int>(std::ceil(maxY - 0.5)));
    std::vector<double> crossings;
    crossings.reserve(corners.size());
    for (int y = firstRow; y < endRow; ++y) {
        const double sampleY = y + 0.5;
        crossings.clear();
        for (std::size_t i = 0; i < corners.size(); ++i) {
            const PointF& a = corners[i];
            const PointF& b = corners[(i + 1) % corners.size()];
            if (a.Y == b.Y)
                continue;
            // Half-open in y so a corner shared by two edges is counted once.
            const bool crosses = (sampleY >= a.Y && sampleY < b.Y) || (sampleY >= b.Y && sampleY < a.Y);
            if (crosses)
                crossings.push_back(a.X + (sampleY - a.Y) * (b.X - a.X) / (b.Y - a.Y));
        }
        // A closed outline crosses a row an even number of times, so the sorted crossings pair up
        // as enter and leave: 2, 5, 7, 9 fills 2 to 5 and 7 to 9.
        std::sort(crossings.begin(), crossings.end());
        for (std::size_t i = 0; i + 1 < crossings.size(); i += 2)
            FillSpan(target, y, crossings[i], crossings[i + 1], color);
    }
}

void FillEllipse(Bitmap32& target, const Rect& box, Color32 color)
{
    if (box.IsEmpty() || target.IsEmpty())
        return;
    const double centreX = (static_cast<double>(box.Left) + box.Right) / 2.0;
    const double centreY = (static_cast<double>(box.Top) + box.Bottom) / 2.0;
    const double radiusX = box.Width() / 2.0;
    const double radiusY = box.Height() / 2.0;
    const int firstRow = std::max(0, box.Top);
    const int endRow = std::min(target.Height(), box.Bottom);
    for (int y = firstRow; y < endRow; ++y) {
        // The row centre's distance from the middle, as a fraction of the radius. In a 4 x 4 box,
        // row 0 gives -0.75 and a half width of about 1.32, so pixels 1 and 2 are filled.
        const double dy = (y + 0.5 - centreY) / radiusY;
        const double rest = 1.0 - dy * dy;
        if (rest <= 0)
            continue;
        const double half = radiusX * std::sqrt(rest);
        FillSpan(target, y, centreX - half, centreX + half, color);
    }
}

}  // namespace lumivane

#include "media/SlideZoom.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/Random.h"

namespace lumivane {

namespace {

// Rounding to the nearest integer, halves to even (the default rounding mode).
std::int64_t RoundEven(double value) { return static_cast<std::int64_t>(std::nearbyint(value)); }

double Degrees(double radians) { return radians * 180.0 / std::numbers::pi; }

// The tilt of a picture that fills the screen's height: the largest angle by which the end
// rectangle can turn about its centre before a corner of the start rectangle's top or
// bottom edge would show beside it.
std::int32_t FullHeightTilt(const Rect& start, const Rect& end)
{
    const double halfHeight = (end.Bottom - end.Top) / 2.0;
    const double halfWidth = (end.Right - end.Left) / 2.0;
    const double cy = end.Top + halfHeight;
    const double r = std::sqrt(halfHeight * halfHeight + halfWidth * halfWidth);
    if (r <= 0)
        return 0;
    const double dist = start.Top - end.Top > end.Bottom - start.Bottom ? start.Bottom - cy : cy - start.Top;
    const double a = Degrees(std::asin(std::clamp(dist / r, -1.0, 1.0)));
    const double phi = Degrees(std::asin(std::clamp(halfHeight / r, -1.0, 1.0)));
    return static_cast<std::int32_t>(std::floor(a - phi));
}

}  // namespace

SlideZoomState PrepareSlideZoom(const Rect& pictureRect, int targetHeight, SlideZoomFlags flags, std::uint32_t now)
{
    SlideZoomState zoom;
    zoom.ZoomStartTime = zoom.ZoomLastTick = now;
    zoom.ZoomStartRect = pictureRect;
    const int w0 = pictureRect.Width();
    const int h0 = pictureRect.Height();
    zoom.ZoomEndRect = pictureRect;
    if (flags.Moves()) {
        const int c = Random(w0 / 5) + w0 / 20;  // growth in width
        const int d = flags.ZoomPan ? Random(c) : c / 2;
        const int e = w0 == 0 ? 0 : static_cast<int>(RoundEven(static_cast<double>(c) / w0 * h0));  // in height
        const int f = flags.ZoomPan ? Random(e) : e / 2;
        zoom.ZoomEndRect = {pictureRect.Left - d, pictureRect.Top - f, pictureRect.Right + c - d,
                            pictureRect.Bottom + e - f};
    }
    zoom.ZoomRect = {static_cast<float>(pictureRect.Left), static_cast<float>(pictureRect.Top),
                     static_cast<float>(pictureRect.Right), static_cast<float>(pictureRect.Bottom)};
    if (flags.ZoomRotate) {
        if (pictureRect.Top != 0 || pictureRect.Bottom != targetHeight) {
            zoom.ZoomAngle = Random(11) - 5;
        } else {
            zoom.ZoomAngle = FullHeightTilt(zoom.ZoomStartRect, zoom.ZoomEndRect);
            if (Random(2) == 0)
                zoom.ZoomAngle = -zoom.ZoomAngle;
        }
    }
    zoom.ZoomCurrentAngle = 0;
    return zoom;
}

std::int64_t SlideZoomProgress(std::int64_t elapsed, std::int32_t intervalMs)
{
    const std::int64_t interval = intervalMs;
    // Past its slide's time (a single item, a paused presentation, a late timer) the motion
    // holds its end: the easing formula would turn it round and the linear one would grow
    // the picture without end.
    const std::int64_t t = std::clamp<std::int64_t>(elapsed, 0, std::max<std::int64_t>(interval, 0));
    std::int64_t p = t;
    if (interval >= 2000) {
        if (t < 1000) {
            const double s = t / 1000.0;
            p = RoundEven(s * s * 1000 / 2);
        } else if (interval - t >= 1000) {
            p = t - 500;
        } else {
            const double u = (t - (interval - 1000)) / 1000.0;
            p = RoundEven((1 - (1 - u) * (1 - u)) * 1000 / 2) + (interval - 1000) - 500;
        }
    }
    // Compared as unsigned 32-bit numbers: below one second the limit wraps and never applies.
    const auto limit = static_cast<std::uint32_t>(interval - 1000);
    if (static_cast<std::uint32_t>(p) > limit)
        p = interval - 1000;
    return p;
}

namespace {

std::int64_t Elapsed(const SlideZoomState& zoom, std::uint32_t now)
{
    // The clock wraps like a 32-bit tick count; the signed difference is right across it.
    return static_cast<std::int32_t>(now - zoom.ZoomStartTime);
}

}  // namespace

void UpdateSlideZoom(SlideZoomState& zoom, std::int32_t intervalMs, std::uint32_t now)
{
    zoom.ZoomLastTick = now;
    if (intervalMs <= 0)
        return;
    const double p = static_cast<double>(SlideZoomProgress(Elapsed(zoom, now), intervalMs));
    const double share = p / intervalMs;
    const Rect& a = zoom.ZoomStartRect;
    const Rect& b = zoom.ZoomEndRect;
    auto side = [share](int from, int to) { return static_cast<float>(from + share * (to - from)); };
    zoom.ZoomRect = {side(a.Left, b.Left), side(a.Top, b.Top), side(a.Right, b.Right), side(a.Bottom, b.Bottom)};
    zoom.ZoomCurrentAngle = static_cast<float>(share * zoom.ZoomAngle);
}

bool SlideZoomRunning(const SlideZoomState& zoom, SlideZoomFlags flags, std::int32_t intervalMs, std::uint32_t now)
{
    if (!flags.Moves() || intervalMs <= 0)
        return false;
    if (zoom.ZoomEndRect == zoom.ZoomStartRect && zoom.ZoomAngle == 0)
        return false;
    return SlideZoomProgress(Elapsed(zoom, now), intervalMs) != SlideZoomProgress(intervalMs, intervalMs);
}

AffineTransform SlideZoomTransform(const SlideZoomState& zoom, Size imageFrame, SlideZoomFlags flags)
{
    AffineTransform transform = AffineTransform::Identity();
    if (flags.ZoomRotate) {
        const double cx = imageFrame.Width / 2;
        const double cy = imageFrame.Height / 2;
        transform = AffineTransform::Translation(cx, cy)
                        .Multiplied(AffineTransform::Rotation(zoom.ZoomCurrentAngle * std::numbers::pi / 180))
                        .Multiplied(AffineTransform::Translation(-cx, -cy));
    }
    const Rect& start = zoom.ZoomStartRect;
    const double startWidth = start.Width();
    const double scale = startWidth != 0 ? (zoom.ZoomRect.Right - zoom.ZoomRect.Left) / startWidth : 1.0;
    transform = AffineTransform::Scaling(scale, scale).Multiplied(transform);
    transform = AffineTransform::Translation(zoom.ZoomRect.Left - start.Left, zoom.ZoomRect.Top - start.Top)
                    .Multiplied(transform);
    const int ring = flags.ZoomRotate ? 1 : 0;
    return AffineTransform::Translation(start.Left - ring, start.Top - ring).Multiplied(transform);
}

Rect OpaqueImageArea(const Bitmap32& imageFrame, SlideZoomFlags flags)
{
    const int ring = flags.ZoomRotate ? 1 : 0;
    const Rect area{ring, ring, imageFrame.Width() - ring, imageFrame.Height() - ring};
    if (area.IsEmpty())
        return {};
    for (int y = area.Top; y < area.Bottom; ++y) {
        const Color32* row = imageFrame.Row(y);
        Color32 all = 0xFF000000u;
        for (int x = area.Left; x < area.Right; ++x)
            all &= row[x];
        if ((all & 0xFF000000u) != 0xFF000000u)
            return {};
    }
    return area;
}

namespace {

// Whether every target pixel's bilinear sample lies within area of the source. The target
// is convex and the map affine, so its four corner pixels decide; the margin covers the
// two neighbouring pixels a sample blends and the sampler's fixed-point rounding.
bool SamplesOnlyFrom(const Rect& area, Size target, const AffineTransform& transform)
{
    AffineTransform inverse;
    if (area.IsEmpty() || !transform.Invert(inverse))
        return false;
    constexpr double Margin = 0.5 + 1.0 / 64;
    const double xs[2] = {0.5, target.Width - 0.5};
    const double ys[2] = {0.5, target.Height - 0.5};
    for (double x : xs) {
        for (double y : ys) {
            const double u = inverse.A * x + inverse.B * y + inverse.C;
            const double v = inverse.D * x + inverse.E * y + inverse.F;
            if (u < area.Left + Margin || u > area.Right - Margin || v < area.Top + Margin || v > area.Bottom - Margin)
                return false;
        }
    }
    return true;
}

}  // namespace

void DrawSlideZoomFrame(Bitmap32& target, const Bitmap32& background, const Bitmap32& imageFrame,
                        const SlideZoomState& zoom, SlideZoomFlags flags, const Rect& opaqueArea)
{
    DrawSlideZoomFrame(
        target, background.GetSize(), [&background](Bitmap32& copy) { copy = background; }, imageFrame, zoom, flags,
        opaqueArea);
}

void DrawSlideZoomFrame(Bitmap32& target, Size backgroundSize, const std::function<void(Bitmap32&)>& copyBackground,
                        const Bitmap32& imageFrame, const SlideZoomState& zoom, SlideZoomFlags flags,
                        const Rect& opaqueArea)
{
    if (imageFrame.IsEmpty() || !flags.Moves()) {
        copyBackground(target);
        if (!imageFrame.IsEmpty())
            Draw(target, {zoom.ZoomStartRect.Left, zoom.ZoomStartRect.Top}, imageFrame, DrawMode::Blend);
        return;
    }
    const AffineTransform transform = SlideZoomTransform(zoom, imageFrame.GetSize(), flags);
    if (SamplesOnlyFrom(opaqueArea, backgroundSize, transform)) {
        // Blending opaque pixels over the background gives exactly those pixels.
        target.SetSize(backgroundSize.Width, backgroundSize.Height);
        TransformDraw(target, imageFrame, transform, DrawMode::Opaque);
        return;
    }
    copyBackground(target);
    TransformDraw(target, imageFrame, transform, DrawMode::Blend);
}

}  // namespace lumivane

#pragma once

#include <cstdint>

#include "common/Bitmap32.h"

namespace lumivane {

// How source pixels combine with the target. Pixels are ARGB, not premultiplied, and every
// result below is exact (integer arithmetic, rounded to nearest; 255 is odd, so no ties):
//
// Blend: the effective alpha is a = round(srcAlpha * master / 255); each colour channel
// becomes round((src * a + dst * (255 - a)) / 255) and the alpha becomes
// round((255 * a + dstAlpha * (255 - a)) / 255), the "over" operator: 255 whenever either
// side is opaque. Master 255 over an opaque source gives exactly the source; master 0 or a
// transparent source leaves the target exactly as it was. No channel ever wraps.
//
// Opaque: the source replaces the target, alpha included. A master alpha m below 255
// cross-fades every channel, alpha included: round((src * m + dst * (255 - m)) / 255);
// master 0 leaves the target alone.
enum class DrawMode {
    Opaque,  // the source replaces the target, alpha included
    Blend,   // the source is laid over the target by its alpha (times the master alpha)
};

// A constant opacity applied on top of each source pixel's own alpha (255 = none).
struct MasterAlpha {
    std::uint8_t Value = 255;
};

// An affine map from source to target coordinates: x' = A*x + B*y + C, y' = D*x + E*y + F.
// The inverse may not exist (a scale of 0); drawing through such a transform draws nothing.
struct AffineTransform {
    double A = 1, B = 0, C = 0;
    double D = 0, E = 1, F = 0;

    static AffineTransform Identity() { return {}; }
    static AffineTransform Translation(double dx, double dy) { return {1, 0, dx, 0, 1, dy}; }
    static AffineTransform Scaling(double sx, double sy) { return {sx, 0, 0, 0, sy, 0}; }
    static AffineTransform Rotation(double radians);  // counter-clockwise on the screen's y-down axes is negative
    // this * other: first other, then this.
    AffineTransform Multiplied(const AffineTransform& other) const;
    bool Invert(AffineTransform& inverse) const;
};

// All drawing verbs clip to the target's bounds and to the source rectangle's bounds
// within the source; nothing outside the target is ever written.

// Copies src's srcRect to dst with its top-left corner at `at`.
void Draw(Bitmap32& dst, Point at, const Bitmap32& src, const Rect& srcRect, DrawMode mode,
          MasterAlpha alpha = {});
// The whole of src at `at`.
void Draw(Bitmap32& dst, Point at, const Bitmap32& src, DrawMode mode, MasterAlpha alpha = {});

// Draws src's srcRect stretched into dstRect with bilinear filtering; equal sizes copy 1:1.
// Target pixel centres map to source pixel centres ((x + 0.5) * sw / dw - 0.5), clamped to
// srcRect's edge pixels, so no colour from outside srcRect bleeds in. Weights are in
// 1/64ths: first between two source rows, then between two columns, each step rounded.
// Colours are interpolated as stored (not premultiplied).
void StretchDraw(Bitmap32& dst, const Rect& dstRect, const Bitmap32& src, const Rect& srcRect,
                 DrawMode mode, MasterAlpha alpha = {});

// Draws src mapped through `transform` (source to target coordinates) with bilinear filtering.
// Each target pixel whose centre maps inside the source (pixel i covering [i, i + 1)) is
// drawn from the bilinear sample there (positions to 1/128 pixel, clamped to the edge
// pixels); every other pixel is left alone. Edges are not antialiased. Identity, whole-pixel
// translations and quarter turns reproduce the source pixels exactly. A transform without
// an inverse draws nothing.
void TransformDraw(Bitmap32& dst, const Bitmap32& src, const AffineTransform& transform, DrawMode mode,
                   MasterAlpha alpha = {});

// Blend lays `color` over the target by its own alpha; Opaque writes it as it is.
void FillRect(Bitmap32& dst, const Rect& rect, Color32 color, DrawMode mode = DrawMode::Opaque);
// A rectangle outline `thickness` pixels wide, inside `rect`. Its sides do not overlap, so a
// blended outline covers each pixel once.
void FrameRect(Bitmap32& dst, const Rect& rect, Color32 color, int thickness = 1,
               DrawMode mode = DrawMode::Opaque);

}  // namespace lumivane

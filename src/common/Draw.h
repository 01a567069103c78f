#pragma once

#include <cstdint>

#include "common/Bitmap32.h"

namespace lumivane {

// How source pixels combine with the target.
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
void StretchDraw(Bitmap32& dst, const Rect& dstRect, const Bitmap32& src, const Rect& srcRect,
                 DrawMode mode, MasterAlpha alpha = {});

// Draws src mapped through `transform` (source to target coordinates) with bilinear filtering.
void TransformDraw(Bitmap32& dst, const Bitmap32& src, const AffineTransform& transform, DrawMode mode,
                   MasterAlpha alpha = {});

void FillRect(Bitmap32& dst, const Rect& rect, Color32 color, DrawMode mode = DrawMode::Opaque);
// A rectangle outline `thickness` pixels wide, inside `rect`.
void FrameRect(Bitmap32& dst, const Rect& rect, Color32 color, int thickness = 1,
               DrawMode mode = DrawMode::Opaque);

}  // namespace lumivane

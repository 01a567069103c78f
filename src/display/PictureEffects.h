#pragma once

#include <cstdint>

#include "common/Bitmap32.h"
#include "common/Geometry.h"

namespace lumivane {

// The bits of an item's ItemFlags.
enum ItemFlagBits : std::int32_t {
    ItemFlagMirror = 1,      // left to right
    ItemFlagFlip = 2,        // top to bottom
    ItemFlagGrayscale = 4,
    ItemFlagWhiteFrame = 8,  // 20 white pixels round the picture (never for animated GIFs)
};

// Thickness of the white frame.
inline constexpr int WhiteFrameWidth = 20;

// Mirror (bit 0), then flip (bit 1), then grayscale (bit 2): gray = 0.3 blue + 0.6 green +
// 0.1 red rounded halves to even, in all three colour channels; alpha kept. Bit 3 is the
// frame, drawn later.
void ApplyPictureEffects(Bitmap32& bitmap, std::int32_t flags);

// Every pixel equal to the opaque form of `transparent` (its alpha byte ignored) becomes
// the colour channels of backgroundBgr (0x00BBGGRR) with alpha 0.
void ReplaceTransparentColor(Bitmap32& bitmap, Color32 transparent, std::uint32_t backgroundBgr);

// The same for a decoder that already made the transparent pixels transparent: every pixel
// of alpha 0 takes the colour channels of backgroundBgr.
void ReplaceTransparentPixels(Bitmap32& bitmap, std::uint32_t backgroundBgr);

// Each pixel's alpha becomes the smaller of its alpha and the mask pixel's blue byte, and a
// result above 250 becomes 255. Only the pixels both bitmaps have are touched.
void ApplyMask(Bitmap32& bitmap, const Bitmap32& mask);

// How the working bitmap of BlendStretchDraw reaches its target.
enum class StretchResult {
    Replace,  // dst's pixels become the working bitmap's: outside rect, transparent black
    Blend,    // the working bitmap is blended over dst by its alpha
};
// What BlendStretchDraw does with the source's own alpha first.
enum class SourceAlpha {
    Keep,
    MakeOpaque,  // src's alpha becomes 255 (src is changed)
};

// Draws src stretched (bilinear) into rect of dst through a dst-sized transparent working
// bitmap: with a mask, the mask is stretched into the same rect and cuts the alpha
// (ApplyMask). When the working bitmap cannot be made, src is drawn straight into rect of
// dst.
void BlendStretchDraw(Bitmap32& src, Bitmap32& dst, const Rect& rect, StretchResult result, SourceAlpha alpha,
                      const Bitmap32* mask);

// The white frame round a placed picture on the composition: the 20 one-pixel outlines
// (L-i, T-i, R+i, B+i) for i = 1..20, a ring just outside rect.
void DrawWhiteFrame(Bitmap32& target, const Rect& rect);

// An opaque one-pixel outline of rect (right and bottom exclusive), clipped.
void DrawOutline(Bitmap32& target, const Rect& rect, Color32 color);

// The picture as placed, for the slide animation: `picture` stretched to `placed`'s size,
// with the white frame when asked, and with zoomRotate a transparent one-pixel ring round
// everything so turned edges stay smooth. pictureRect is `placed` grown by the frame;
// Stretched is where the stretched picture lies in Image, so the composition can blend it
// from there instead of stretching it a second time. `reuse` lends its memory to Image
// (the previous item's frame), so that a new picture of the same size writes into pages
// the process already has.
enum class FrameBorder { None, White };
enum class RotationRing { None, Transparent };
struct PlacedImageFrame {
    Bitmap32 Image;
    Rect PictureRect;
    Rect Stretched;
};
PlacedImageFrame BuildImageFrame(const Bitmap32& picture, const Rect& placed, FrameBorder border, RotationRing ring,
                                 Bitmap32 reuse = {});

}  // namespace lumivane

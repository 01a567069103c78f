/*
 * Changes and places decoded pictures pixel by pixel before they reach the screen surface. One
 * group works in place: mirror, flip and grayscale, transparency by colour or alpha, and the mask.
 * The other draws: BlendStretchDraw scales a picture, with an optional mask, onto a destination,
 * while BuildImageFrame makes a separate bitmap with optional white frame and transparent ring.
 * Transparency travels in the alpha byte throughout, so a step that overwrites alpha has to come
 * before those that lower it.
 */
#include "display/PictureEffects.h"

#include <algorithm>
#include <exception>
#include <new>

#include "common/Draw.h"
#include "display/Raster.h"

namespace lumivane {

namespace {

constexpr Color32 OpaqueWhite = 0xFFFFFFFFu;

// round((3 b + 6 g + r) / 10), halves to even: pure red 25.5 -> 26, pure blue 76.5 -> 76.
std::uint32_t GrayOf(Color32 c)
{
    // The weights add up to 10, so white gives 2550 / 10 = 255 and the result always fits a byte.
    const std::uint32_t sum = 3 * BlueOf(c) + 6 * GreenOf(c) + RedOf(c);
    std::uint32_t gray = sum / 10;
    const std::uint32_t rest = sum % 10;
    if (rest > 5 || (rest == 5 && (gray & 1) != 0))
        ++gray;
    return gray;
}

}  // namespace

void ApplyPictureEffects(Bitmap32& bitmap, std::int32_t flags)
{
    const int w = bitmap.Width();
    const int h = bitmap.Height();
    if (bitmap.IsEmpty())
        return;
    if (flags & ItemFlagMirror) {
        for (int y = 0; y < h; ++y)
            std::reverse(bitmap.Row(y), bitmap.Row(y) + w);
    }
    if (flags & ItemFlagFlip) {
        // Stopping at h / 2 swaps each pair of rows once; going on to h would swap them back. The
        // middle row of an odd height stays put.
        for (int y = 0; y < h / 2; ++y)
            std::swap_ranges(bitmap.Row(y), bitmap.Row(y) + w, bitmap.Row(h - 1 - y));
    }
    if (flags & ItemFlagGrayscale) {
        for (int y = 0; y < h; ++y) {
            Color32* row = bitmap.Row(y);
            for (int x = 0; x < w; ++x) {
                const std::uint32_t g = GrayOf(row[x]);
                // The alpha byte is carried over, so transparent pixels stay transparent.
                row[x] = (row[x] & 0xFF000000u) | (g << 16) | (g << 8) | g;
            }
        }
    }
}

void ReplaceTransparentColor(Bitmap32& bitmap, Color32 transparent, std::uint32_t backgroundBgr)
{
    // The comparison covers alpha too, so only fully opaque pixels of this colour match.
    const Color32 match = transparent | 0xFF000000u;
    // The replacement has alpha 0 but carries the background's colour, which is what appears if
    // alpha is later ignored or forced to 255.
    const Color32 replacement = ColorFromBgr(backgroundBgr) & 0x00FFFFFFu;
    for (int y = 0; y < bitmap.Height(); ++y) {
        Color32* row = bitmap.Row(y);
        for (int x = 0; x < bitmap.Width(); ++x)
            if (row[x] == match)
                row[x] = replacement;
    }
}

void ReplaceTransparentPixels(Bitmap32& bitmap, std::uint32_t backgroundBgr)
{
    const Color32 replacement = ColorFromBgr(backgroundBgr) & 0x00FFFFFFu;
    for (int y = 0; y < bitmap.Height(); ++y) {
        Color32* row = bitmap.Row(y);
        for (int x = 0; x < bitmap.Width(); ++x)
            if (AlphaOf(row[x]) == 0)
                row[x] = replacement;
    }
}

void ApplyMask(Bitmap32& bitmap, const Bitmap32& mask)
{
    const int w = std::min(bitmap.Width(), mask.Width());
    const int h = std::min(bitmap.Height(), mask.Height());
    for (int y = 0; y < h; ++y) {
        Color32* row = bitmap.Row(y);
        const Color32* maskRow = mask.Row(y);
        for (int x = 0; x < w; ++x) {
            // The mask's blue channel serves as its opacity, and taking the minimum keeps a mask
            // from uncovering pixels that were already transparent: alpha 128 under mask 200 stays
            // 128. Results of 251 to 254 are then raised to 255. Pixels beyond the mask's size are
            // untouched.
            std::uint32_t alpha = std::min(AlphaOf(row[x]), BlueOf(maskRow[x]));
            if (alpha > 250)
                alpha = 255;
            row[x] = (row[x] & 0x00FFFFFFu) | (alpha << 24);
        }
    }
}

void BlendStretchDraw(Bitmap32& src, Bitmap32& dst, const Rect& rect, StretchResult result, SourceAlpha alpha,
                      const Bitmap32* mask)
{
    // This changes the caller's src, not a copy.
    if (alpha == SourceAlpha::MakeOpaque)
        src.SetAlpha(255);
    try {
        Bitmap32 work(dst.Width(), dst.Height());
        work.Clear(0);
        // Over transparent black, a plain copy is the blend: the pixels keep src's alpha.
        StretchDraw(work, rect, src, src.BoundsRect(), DrawMode::Opaque);
        if (mask && !mask->IsEmpty()) {
            // The mask is stretched to the same rect as the picture so that the two line up
            // whatever their own sizes.
            Bitmap32 stretchedMask(work.Width(), work.Height());
            stretchedMask.Clear(0);
            StretchDraw(stretchedMask, rect, *mask, mask->BoundsRect(), DrawMode::Opaque);
            ApplyMask(work, stretchedMask);
        }
        // Replace copies the whole work bitmap, so dst also becomes transparent outside rect;
        // Blend leaves dst visible there.
        Draw(dst, {0, 0}, work, result == StretchResult::Replace ? DrawMode::Opaque : DrawMode::Blend);
    } catch (const std::bad_alloc&) {
        // Without memory for the work bitmaps, the picture is blended straight onto dst, with no
        // mask.
        StretchDraw(dst, rect, src, src.BoundsRect(), DrawMode::Blend);
    }
}

void DrawOutline(Bitmap32& target, const Rect& rect, Color32 color)
{
    if (rect.IsEmpty())
        return;
    // Right and Bottom are exclusive, so the last column and row are at Right - 1 and Bottom - 1
    // and the outline stays inside rect.
    FillSolidRect(target, {rect.Left, rect.Top, rect.Right, rect.Top + 1}, color);
    FillSolidRect(target, {rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom}, color);
    FillSolidRect(target, {rect.Left, rect.Top, rect.Left + 1, rect.Bottom}, color);
    FillSolidRect(target, {rect.Right - 1, rect.Top, rect.Right, rect.Bottom}, color);
}

void DrawWhiteFrame(Bitmap32& target, const Rect& rect)
{
    // The outlines grow outward from rect, so the picture inside keeps all its pixels.
    for (int i = 1; i <= WhiteFrameWidth; ++i)
        DrawOutline(target, {rect.Left - i, rect.Top - i, rect.Right + i, rect.Bottom + i}, OpaqueWhite);
}

PlacedImageFrame BuildImageFrame(const Bitmap32& picture, const Rect& placed, FrameBorder frameBorder,
                                 RotationRing rotationRing, Bitmap32 reuse)
{
    PlacedImageFrame frame;
    frame.Image = std::move(reuse);
    frame.PictureRect = placed;
    const bool whiteFrame = frameBorder == FrameBorder::White;
    const int ring = rotationRing == RotationRing::Transparent ? 1 : 0;
    const int border = whiteFrame ? WhiteFrameWidth : 0;
    // Ring and border lie outside the picture on both sides. A 100 x 80 picture with a ring and no
    // white frame gives a 102 x 82 image with Stretched at {1, 1, 101, 81}.
    const int width = placed.Width() + 2 * (ring + border);
    const int height = placed.Height() + 2 * (ring + border);
    if (whiteFrame) {
        // PictureRect grows by the white frame but not by the ring, so with a ring the image is
        // one pixel larger than PictureRect on every side.
        frame.PictureRect = {placed.Left - WhiteFrameWidth, placed.Top - WhiteFrameWidth,
                             placed.Right + WhiteFrameWidth, placed.Bottom + WhiteFrameWidth};
    }
    frame.Image.SetSize(width, height);
    const int inset = ring + border;
    frame.Stretched = {inset, inset, width - inset, height - inset};
    // Every pixel is written once: the stretch covers its rectangle, the outlines the frame,
    // and only the ring is cleared.
    if (picture.IsEmpty() || frame.Stretched.IsEmpty())
        frame.Image.Clear(0);
    StretchDraw(frame.Image, frame.Stretched, picture, picture.BoundsRect(), DrawMode::Opaque);
    for (int i = 0; i < border; ++i)
        DrawOutline(frame.Image, {ring + i, ring + i, width - ring - i, height - ring - i}, OpaqueWhite);
    if (ring > 0)
        DrawOutline(frame.Image, frame.Image.BoundsRect(), 0);
    return frame;
}

}  // namespace lumivane

/*
 * Checks the pixel operations applied to a picture before it reaches a screen: mirroring,
 * flipping, greyscale, colour keying, masking, stretched blending and the white border. Each test
 * builds tiny bitmaps by hand, runs one operation and compares single pixels, chosen mostly at
 * edges where an off-by-one would show. The operations work in place on the bitmap they are given,
 * except BuildImageFrame, which returns a new image with its screen rectangle. Rectangles are
 * left, top, right, bottom, with right and bottom exclusive throughout.
 */
#include <gtest/gtest.h>

#include "display/PictureEffects.h"

namespace lumivane {
namespace {

// A 3 x 2 picture whose pixels name their position: red = x, green = y.
Bitmap32 PositionPicture(int width = 3, int height = 2, std::uint32_t alpha = 255)
{
    Bitmap32 b(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            b.SetPixel(x, y, Argb(alpha, x, y, 0));
    return b;
}

TEST(ApplyPictureEffects, MirrorAndFlipMovePixels)
{
    // Column x takes its pixel from column 2 - x, so (0, 0) ends up with red 2 while green, the
    // row, stays as it was.
    Bitmap32 mirrored = PositionPicture();
    ApplyPictureEffects(mirrored, ItemFlagMirror);
    EXPECT_EQ(mirrored.Pixel(0, 0), Argb(255, 2, 0, 0));
    EXPECT_EQ(mirrored.Pixel(2, 1), Argb(255, 0, 1, 0));

    // Three rows give a middle row that is its own counterpart, so it must come through unchanged
    // while rows 0 and 2 swap.
    Bitmap32 flipped = PositionPicture(3, 3);
    ApplyPictureEffects(flipped, ItemFlagFlip);
    EXPECT_EQ(flipped.Pixel(1, 0), Argb(255, 1, 2, 0));
    EXPECT_EQ(flipped.Pixel(1, 1), Argb(255, 1, 1, 0));
    EXPECT_EQ(flipped.Pixel(1, 2), Argb(255, 1, 0, 0));

    Bitmap32 both = PositionPicture();
    // Both flags together swap opposite corners. The white frame flag is added to show that it
    // neither changes these pixels nor stops the other two effects.
    ApplyPictureEffects(both, ItemFlagMirror | ItemFlagFlip | ItemFlagWhiteFrame);
    EXPECT_EQ(both.Pixel(0, 0), Argb(255, 2, 1, 0));
    EXPECT_EQ(both.Pixel(2, 1), Argb(255, 0, 0, 0));
}

TEST(ApplyPictureEffects, GrayscaleWeighsBlueGreenRedAndRoundsHalvesToEven)
{
    struct Case {
        Color32 In;
        std::uint32_t Gray;
    };
    // The expected values follow from weights of 0.3 for blue, 0.6 for green and 0.1 for red.
    // Inputs that land on a half are included on purpose: 0.5 and 76.5 go down to an even number,
    // 1.5 and 25.5 go up to one.
    const Case cases[] = {
        {Argb(255, 255, 0, 0), 26},   // 25.5 -> 26
        {Argb(255, 0, 255, 0), 153},
        {Argb(128, 0, 0, 255), 76},   // 76.5 -> 76, alpha kept
        {Argb(255, 255, 255, 255), 255},
        {Argb(0, 5, 0, 0), 0},        // 0.5 -> 0
        {Argb(255, 15, 0, 0), 2},     // 1.5 -> 2
        {Argb(255, 10, 20, 30), 22},  // 9 + 12 + 1
    };
    for (const Case& c : cases) {
        Bitmap32 b(1, 1);
        b.SetPixel(0, 0, c.In);
        ApplyPictureEffects(b, ItemFlagGrayscale);
        EXPECT_EQ(b.Pixel(0, 0), Argb(AlphaOf(c.In), c.Gray, c.Gray, c.Gray)) << std::hex << c.In;
    }
}

TEST(ReplaceTransparentColor, OnlyTheExactColourBecomesTransparentBackground)
{
    Bitmap32 b(3, 1);
    b.SetPixel(0, 0, Rgb(10, 20, 30));
    b.SetPixel(1, 0, Rgb(10, 20, 31));
    b.SetPixel(2, 0, Argb(7, 10, 20, 30));  // same colour, not opaque: no match
    // The key has alpha 0 yet matches the opaque first pixel, so its alpha plays no part in the
    // match. The background is in blue-green-red order: 0x332211 becomes red 0x11, green 0x22,
    // blue 0x33, with alpha 0.
    ReplaceTransparentColor(b, Argb(0, 10, 20, 30), 0x00332211);
    EXPECT_EQ(b.Pixel(0, 0), Argb(0, 0x11, 0x22, 0x33));
    EXPECT_EQ(b.Pixel(1, 0), Rgb(10, 20, 31));
    EXPECT_EQ(b.Pixel(2, 0), Argb(7, 10, 20, 30));
}

TEST(ApplyMask, TakesTheSmallerAlphaAndSnapsNearlyOpaque)
{
    Bitmap32 b(5, 1);
    b.Clear(Argb(200, 1, 2, 3));
    b.SetPixel(4, 0, Argb(255, 1, 2, 3));
    Bitmap32 mask(4, 1);  // narrower: the last pixel stays as it is
    mask.SetPixel(0, 0, Argb(0, 0, 0, 255));
    mask.SetPixel(1, 0, Argb(255, 255, 255, 100));  // only blue counts
    mask.SetPixel(2, 0, Argb(255, 0, 0, 0));
    mask.SetPixel(3, 0, Argb(255, 0, 0, 251));
    ApplyMask(b, mask);
    // min(200, 255) keeps 200. This mask pixel has alpha 0 itself, which shows that the mask's own
    // alpha is ignored.
    EXPECT_EQ(b.Pixel(0, 0), Argb(200, 1, 2, 3));
    EXPECT_EQ(b.Pixel(1, 0), Argb(100, 1, 2, 3));
    EXPECT_EQ(b.Pixel(2, 0), Argb(0, 1, 2, 3));
    EXPECT_EQ(b.Pixel(4, 0), Argb(255, 1, 2, 3));

    Bitmap32 opaque(1, 1);
    opaque.SetPixel(0, 0, Rgb(1, 1, 1));
    // Here the mask is wider than the picture, so only its first pixel is used.
    ApplyMask(opaque, mask);
    EXPECT_EQ(opaque.Pixel(0, 0), Rgb(1, 1, 1));  // min(255, 255) stays
    Bitmap32 nearly(1, 1);
    nearly.SetPixel(0, 0, Argb(251, 1, 1, 1));
    Bitmap32 fullMask(1, 1);
    fullMask.SetPixel(0, 0, Rgb(0, 0, 255));
    ApplyMask(nearly, fullMask);
    EXPECT_EQ(nearly.Pixel(0, 0), Rgb(1, 1, 1));  // 251 > 250 -> 255
}

TEST(BlendStretchDraw, BlendsThePictureByItsAlphaInsideTheRectOnly)
{
    Bitmap32 dst(6, 4);
    dst.Clear(Rgb(0, 0, 200));
    Bitmap32 src(2, 2);
    src.Clear(Argb(255, 250, 0, 0));
    // The hole keeps its red under alpha 0, so the same red appears once the alpha is forced to
    // 255 further down.
    src.SetPixel(1, 1, Argb(0, 250, 0, 0));
    // The rect is 2 x 2 like the source, so pixels map one to one and source (1, 1) lands on
    // target (2, 2).
    BlendStretchDraw(src, dst, {1, 1, 3, 3}, StretchResult::Blend, SourceAlpha::Keep, nullptr);
    EXPECT_EQ(dst.Pixel(0, 0), Rgb(0, 0, 200));
    EXPECT_EQ(dst.Pixel(1, 1), Rgb(250, 0, 0));
    EXPECT_EQ(dst.Pixel(2, 2), Rgb(0, 0, 200));  // the transparent source pixel
    EXPECT_EQ(dst.Pixel(3, 1), Rgb(0, 0, 200));

    // makeSourceOpaque turns the hole opaque (and changes the source).
    BlendStretchDraw(src, dst, {1, 1, 3, 3}, StretchResult::Blend, SourceAlpha::MakeOpaque, nullptr);
    EXPECT_EQ(dst.Pixel(2, 2), Rgb(250, 0, 0));
    EXPECT_EQ(AlphaOf(src.Pixel(1, 1)), 255u);
}

TEST(BlendStretchDraw, MaskCutsTheAlphaAndOpaqueResultClearsTheRest)
{
    // The masked picture as LoadImage builds it: the result replaces the target.
    Bitmap32 picture(4, 1);
    picture.Clear(Rgb(9, 8, 7));
    Bitmap32 mask(4, 1);
    mask.SetPixel(0, 0, Rgb(0, 0, 255));
    mask.SetPixel(1, 0, Rgb(0, 0, 0));
    mask.SetPixel(2, 0, Rgb(0, 0, 128));
    mask.SetPixel(3, 0, Rgb(0, 0, 255));
    Bitmap32 target(4, 1);
    target.Clear(Rgb(1, 1, 1));
    // MakeOpaque writes to its source, so each call gets a fresh copy of the picture.
    Bitmap32 source = picture;
    BlendStretchDraw(source, target, {0, 0, 4, 1}, StretchResult::Replace, SourceAlpha::MakeOpaque, &mask);
    EXPECT_EQ(target.Pixel(0, 0), Argb(255, 9, 8, 7));
    // Only the alpha is compared where the mask cuts, which leaves the colour stored under it
    // open.
    EXPECT_EQ(AlphaOf(target.Pixel(1, 0)), 0u);
    EXPECT_EQ(AlphaOf(target.Pixel(2, 0)), 128u);
    EXPECT_EQ(target.Pixel(3, 0), Argb(255, 9, 8, 7));

    // A smaller rect: outside it the opaque result leaves transparent black.
    Bitmap32 wide(6, 1);
    wide.Clear(Rgb(1, 1, 1));
    source = picture;
    // The mask moves with the picture, not with the target: the rect starts at x = 1, so target
    // pixel 2 uses mask pixel 1, which is 0.
    BlendStretchDraw(source, wide, {1, 0, 5, 1}, StretchResult::Replace, SourceAlpha::MakeOpaque, &mask);
    EXPECT_EQ(wide.Pixel(0, 0), 0u);
    EXPECT_EQ(wide.Pixel(1, 0), Argb(255, 9, 8, 7));
    EXPECT_EQ(AlphaOf(wide.Pixel(2, 0)), 0u);
    EXPECT_EQ(wide.Pixel(5, 0), 0u);
}

TEST(WhiteFrame, TwentyPixelRingJustOutsideThePicture)
{
    Bitmap32 screen(100, 100);
    screen.Clear(Rgb(0, 0, 0));
    // The ring covers x 10 to 89 and y 10 to 79, and the checks sit on both sides of its inner and
    // outer edges.
    DrawWhiteFrame(screen, {30, 30, 70, 60});
    const Color32 white = Rgb(255, 255, 255);
    EXPECT_EQ(screen.Pixel(10, 10), white);
    EXPECT_EQ(screen.Pixel(9, 10), Rgb(0, 0, 0));
    EXPECT_EQ(screen.Pixel(29, 45), white);
    EXPECT_EQ(screen.Pixel(30, 45), Rgb(0, 0, 0));   // the picture itself untouched
    EXPECT_EQ(screen.Pixel(69, 59), Rgb(0, 0, 0));
    EXPECT_EQ(screen.Pixel(70, 59), white);
    EXPECT_EQ(screen.Pixel(89, 79), white);
    EXPECT_EQ(screen.Pixel(90, 79), Rgb(0, 0, 0));
    EXPECT_EQ(screen.Pixel(89, 80), Rgb(0, 0, 0));
}

TEST(BuildImageFrame, SizesRingsAndPictureRect)
{
    Bitmap32 picture(2, 2);
    picture.Clear(Argb(255, 10, 0, 0));
    const Color32 white = Rgb(255, 255, 255);
    const Color32 red = Rgb(10, 0, 0);
    const Rect placed{100, 50, 104, 54};

    {  // Plain: the picture stretched to R's size.
        const PlacedImageFrame f = BuildImageFrame(picture, placed, FrameBorder::None, RotationRing::None);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(f.Image.GetSize(), (Size{4, 4}));
        EXPECT_EQ(f.PictureRect, placed);
        EXPECT_EQ(f.Image.Pixel(0, 0), red);
        EXPECT_EQ(f.Image.Pixel(3, 3), red);
    }
    {  // With the frame: 40 larger, frame then picture.
        const PlacedImageFrame f = BuildImageFrame(picture, placed, FrameBorder::White, RotationRing::None);
        EXPECT_EQ(f.Image.GetSize(), (Size{44, 44}));
        // The rect grows by the 20 pixel border on each side: 100 - 20 = 80, 50 - 20 = 30, 104 +
        // 20 = 124, 54 + 20 = 74.
        EXPECT_EQ(f.PictureRect, (Rect{80, 30, 124, 74}));
        EXPECT_EQ(f.Image.Pixel(0, 0), white);
        EXPECT_EQ(f.Image.Pixel(19, 22), white);
        EXPECT_EQ(f.Image.Pixel(20, 20), red);
        EXPECT_EQ(f.Image.Pixel(23, 23), red);
        EXPECT_EQ(f.Image.Pixel(24, 24), white);
        EXPECT_EQ(f.Image.Pixel(43, 43), white);
    }
    {  // ZoomRotate: two pixels more and a transparent outer ring.
        const PlacedImageFrame f = BuildImageFrame(picture, placed, FrameBorder::None, RotationRing::Transparent);
        EXPECT_EQ(f.Image.GetSize(), (Size{6, 6}));
        // The transparent ring is not counted in the rect, so the image is one pixel larger than
        // PictureRect on each side.
        EXPECT_EQ(f.PictureRect, placed);
        EXPECT_EQ(f.Image.Pixel(0, 0), 0u);
        EXPECT_EQ(f.Image.Pixel(5, 3), 0u);
        EXPECT_EQ(f.Image.Pixel(1, 1), red);
        EXPECT_EQ(f.Image.Pixel(4, 4), red);
    }
    {  // ZoomRotate with the frame.
        const PlacedImageFrame f = BuildImageFrame(picture, placed, FrameBorder::White, RotationRing::Transparent);
        // 4 + 2 * 20 + 2 = 46. Along the diagonal: ring at 0, frame 1 to 20, picture 21 to 24,
        // frame 25 to 44, ring at 45.
        EXPECT_EQ(f.Image.GetSize(), (Size{46, 46}));
        EXPECT_EQ(f.PictureRect, (Rect{80, 30, 124, 74}));
        EXPECT_EQ(f.Image.Pixel(0, 0), 0u);
        EXPECT_EQ(f.Image.Pixel(45, 20), 0u);
        EXPECT_EQ(f.Image.Pixel(1, 1), white);
        EXPECT_EQ(f.Image.Pixel(20, 20), white);
        EXPECT_EQ(f.Image.Pixel(21, 21), red);
        EXPECT_EQ(f.Image.Pixel(24, 24), red);
        EXPECT_EQ(f.Image.Pixel(25, 25), white);
        EXPECT_EQ(f.Image.Pixel(44, 44), white);
    }
}

}  // namespace
}  // namespace lumivane

/*
 * Draws small pictures whose colours encode their own coordinates, so that a wrong pixel tells
 * where it came from. A typical test makes a target pattern, draws into it, compares the changed
 * area with the source or with a worked value, and then has ExpectUntouchedOutside confirm that
 * the rest still holds the pattern. That check knows only the plain pattern, so a target is made
 * afresh before a draw that changes another area. Rectangles leave out their right and bottom
 * edges. Blending is compared with a separate reference formula, to the exact value.
 */
#include "common/Draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace lumivane {
namespace {

// Colours that tell where a pixel came from: the target carries (x, y) in red and green
// with blue 0, the source (x, y) with blue 255 (plus a marker in alpha when useful).
Bitmap32 TargetPattern(int width, int height)
{
    // A coordinate has to fit in one 8-bit channel, so a pattern may be at most 256 pixels wide or
    // high.
    Bitmap32 bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.SetPixel(x, y, Argb(255, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 0));
    return bitmap;
}

// Coordinates are multiplied by ten to set neighbouring pixels well apart, which limits a source
// to 26 pixels a side: 25 * 10 = 250 still fits in a channel.
Bitmap32 SourcePattern(int width, int height, std::uint32_t alpha = 255)
{
    Bitmap32 bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.SetPixel(x, y, Argb(alpha, static_cast<std::uint32_t>(x) * 10, static_cast<std::uint32_t>(y) * 10, 255));
    return bitmap;
}

// Checks that every pixel outside `changed` still holds the target pattern.
void ExpectUntouchedOutside(const Bitmap32& bitmap, const Rect& changed)
{
    // An empty rectangle contains no pixel, so passing one checks the whole bitmap.
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            if (!changed.Contains(x, y)) {
                // A failed ASSERT leaves only this helper; the calling test carries on.
                ASSERT_EQ(bitmap.Pixel(x, y), Argb(255, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 0))
                    << "at " << x << "," << y;
            }
}

// Rounds to the nearest whole number. A tie cannot occur, because 255 is odd and no whole number
// divided by it ends in exactly one half.
std::uint32_t ReferenceDiv255(std::uint32_t x) { return static_cast<std::uint32_t>(std::lround(x / 255.0)); }

// The blend written out from its definition, in floating point, for comparison.
Color32 ReferenceBlend(Color32 dst, Color32 src, std::uint32_t master)
{
    // The two alphas are combined and rounded first, and that rounded value weighs the channels:
    // 128 * 128 / 255 gives 64. Rounding once at the end instead could differ by one.
    const std::uint32_t a = ReferenceDiv255(AlphaOf(src) * master);
    // The weights add up to 255, so the sum is at most 255 * 255 and a channel cannot overflow.
    // The target's alpha is mixed towards 255, not towards the source's alpha, which keeps an
    // opaque target opaque.
    const auto channel = [&](std::uint32_t s, std::uint32_t d) { return ReferenceDiv255(s * a + d * (255 - a)); };
    return Argb(channel(255, AlphaOf(dst)), channel(RedOf(src), RedOf(dst)), channel(GreenOf(src), GreenOf(dst)),
                channel(BlueOf(src), BlueOf(dst)));
}

TEST(DrawTest, OpaqueCopyReplacesPixelsIncludingAlpha)
{
    Bitmap32 target = TargetPattern(8, 6);
    // An alpha of 7 tells a copy from a blend: it must arrive in the target as 7.
    const Bitmap32 source = SourcePattern(3, 2, 7);
    Draw(target, {2, 3}, source, DrawMode::Opaque);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(target.Pixel(2 + x, 3 + y), source.Pixel(x, y));
    ExpectUntouchedOutside(target, Rect::FromSize(2, 3, 3, 2));
}

TEST(DrawTest, SourceRectSelectsPartOfTheSource)
{
    Bitmap32 target = TargetPattern(6, 6);
    const Bitmap32 source = SourcePattern(5, 5);
    // The rectangle is 3 x 2 and its corner (1, 2) goes to the target's (0, 0), so target (2, 1)
    // shows source (3, 3).
    Draw(target, {0, 0}, source, Rect{1, 2, 4, 4}, DrawMode::Opaque);
    EXPECT_EQ(target.Pixel(0, 0), source.Pixel(1, 2));
    EXPECT_EQ(target.Pixel(2, 1), source.Pixel(3, 3));
    ExpectUntouchedOutside(target, Rect{0, 0, 3, 2});
}

// One row of the table: a source pixel drawn over a target pixel at a master alpha, and the pixel
// that must result.
struct BlendCase {
    Color32 Source;
    Color32 Target;
    std::uint8_t Master;
    Color32 Expected;
};

TEST(DrawTest, BlendTable)
{
    // The last row traced: red is (10 * 200 + 40 * 55) / 255 = 16.5, rounded to 16 as it lies just
    // below the half, and alpha is (255 * 200 + 100 * 55) / 255 = 221.6, so 222.
    const BlendCase cases[] = {
        // Opaque source at full master: exactly the source.
        {Argb(255, 200, 100, 3), Argb(255, 100, 200, 250), 255, Argb(255, 200, 100, 3)},
        // Master 0 and a transparent source: exactly the target.
        {Argb(255, 200, 100, 3), Argb(90, 100, 200, 250), 0, Argb(90, 100, 200, 250)},
        {Argb(0, 200, 100, 3), Argb(90, 100, 200, 250), 255, Argb(90, 100, 200, 250)},
        // The wrap trap: 200 + 100 must not become 44; bright over bright stays bright.
        {Argb(128, 200, 255, 255), Argb(255, 100, 255, 250), 255, Argb(255, 150, 255, 253)},
        {Argb(255, 255, 255, 255), Argb(255, 255, 255, 255), 128, Argb(255, 255, 255, 255)},
        // Half over: a = 128, (255*128 + 0*127)/255 = 128.
        {Argb(255, 255, 0, 0), Argb(255, 0, 0, 255), 128, Argb(255, 128, 0, 127)},
        // Alpha 128 times master 128 is 64: 64/255 of the way.
        {Argb(128, 255, 255, 255), Argb(255, 0, 0, 0), 128, Argb(255, 64, 64, 64)},
        // Over a transparent target the alpha is the source's effective alpha.
        {Argb(128, 10, 20, 30), Argb(0, 0, 0, 0), 255, Argb(128, 5, 10, 15)},
        {Argb(200, 10, 20, 30), Argb(100, 40, 40, 40), 255, Argb(222, 16, 24, 32)},
    };
    for (const BlendCase& c : cases) {
        Bitmap32 target(1, 1);
        target.SetPixel(0, 0, c.Target);
        Bitmap32 source(1, 1);
        source.SetPixel(0, 0, c.Source);
        Draw(target, {0, 0}, source, DrawMode::Blend, MasterAlpha{c.Master});
        // The master is a std::uint8_t, which a stream would print as a character; hence the int.
        EXPECT_EQ(target.Pixel(0, 0), c.Expected) << std::hex << c.Source << " over " << c.Target << " master "
                                                  << std::dec << int(c.Master);
        // Checks the table itself against the formula, so a mistake in a row can be told from a
        // mistake in Draw.
        EXPECT_EQ(c.Expected, ReferenceBlend(c.Target, c.Source, c.Master)) << "table row disagrees with the formula";
    }
}

// Every row loop (vector body and scalar tail) against the definition, over a long row of
// varied values, for several master alphas.
TEST(DrawTest, BlendRowMatchesTheDefinitionExactly)
{
    // 1031 is 128 * 8 + 7, so loops that take 4 or 8 pixels at a time are left with a tail.
    const int width = 1031;
    Bitmap32 source(width, 1);
    Bitmap32 target(width, 1);
    std::uint32_t state = 12345;
    const auto next = [&] {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    for (int x = 0; x < width; ++x) {
        Color32 s = next();
        // Mix in plenty of the special alphas 0 and 255.
        if (x % 5 == 0)
            s |= 0xFF000000u;
        if (x % 7 == 0)
            s &= 0x00FFFFFFu;
        source.SetPixel(x, 0, s);
        target.SetPixel(x, 0, next() ^ (next() << 24));
    }
    // The ends matter: at 0 both modes must return the target unchanged, and at 255 the opaque
    // mode must return the source.
    for (std::uint8_t master : {255, 254, 200, 128, 1, 0}) {
        Bitmap32 blended = target;
        Draw(blended, {0, 0}, source, DrawMode::Blend, MasterAlpha{master});
        // Starts from the untouched target again; the checks below also need it as the original.
        Bitmap32 faded = target;
        Draw(faded, {0, 0}, source, DrawMode::Opaque, MasterAlpha{master});
        for (int x = 0; x < width; ++x) {
            ASSERT_EQ(blended.Pixel(x, 0), ReferenceBlend(target.Pixel(x, 0), source.Pixel(x, 0), master))
                << "blend at " << x << " master " << int(master);
            const Color32 s = source.Pixel(x, 0);
            const Color32 d = target.Pixel(x, 0);
            // In opaque mode the source's alpha is no weight. The master alone mixes all four
            // channels, alpha among them.
            const auto mix = [&](std::uint32_t sc, std::uint32_t dc) { return ReferenceDiv255(sc * master + dc * (255 - master)); };
            ASSERT_EQ(faded.Pixel(x, 0), Argb(mix(AlphaOf(s), AlphaOf(d)), mix(RedOf(s), RedOf(d)),
                                              mix(GreenOf(s), GreenOf(d)), mix(BlueOf(s), BlueOf(d))))
                << "fade at " << x << " master " << int(master);
        }
    }
}

TEST(DrawTest, ClippingNeverWritesOutsideTheTarget)
{
    const Bitmap32 source = SourcePattern(4, 4);
    struct ClipCase {
        Point At;
        Rect Changed;
    };
    // The 4 x 4 source at (-2, -1) would reach to (2, 3), and at (4, 3) to (8, 7), which the 6 x 5
    // target cuts to (6, 5). The last three positions miss the target, two of them by starting
    // exactly on its right or bottom edge.
    const ClipCase cases[] = {
        {{-2, -1}, Rect{0, 0, 2, 3}},
        {{4, 3}, Rect{4, 3, 6, 5}},
        {{-10, 0}, Rect{}},
        {{6, 0}, Rect{}},
        {{0, 5}, Rect{}},
    };
    for (const ClipCase& c : cases) {
        // The source is opaque, so both modes must give the same pixels.
        for (DrawMode mode : {DrawMode::Opaque, DrawMode::Blend}) {
            Bitmap32 target = TargetPattern(6, 5);
            Draw(target, c.At, source, mode);
            ExpectUntouchedOutside(target, c.Changed);
            for (int y = c.Changed.Top; y < c.Changed.Bottom; ++y)
                for (int x = c.Changed.Left; x < c.Changed.Right; ++x)
                    EXPECT_EQ(target.Pixel(x, y), source.Pixel(x - c.At.X, y - c.At.Y));
        }
    }
    // A source rectangle partly outside the source reads only the source.
    Bitmap32 target = TargetPattern(6, 5);
    // The row and column at -1 do not exist in the source. What they would have covered stays
    // unpainted and the rest keeps its place: source (0, 0) lands on (2, 2), not on (1, 1).
    Draw(target, {1, 1}, source, Rect{-1, -1, 2, 2}, DrawMode::Opaque);
    ExpectUntouchedOutside(target, Rect{2, 2, 4, 4});
    EXPECT_EQ(target.Pixel(2, 2), source.Pixel(0, 0));

    // Empty bitmaps and rectangles are harmless.
    Bitmap32 empty;
    // None of the calls from here on may change a pixel outside the 2 x 2 block drawn above, which
    // is why the final check names the same rectangle again.
    Draw(empty, {0, 0}, source, DrawMode::Blend);
    Draw(target, {0, 0}, empty, DrawMode::Opaque);
    StretchDraw(empty, Rect{0, 0, 3, 3}, source, source.BoundsRect(), DrawMode::Opaque);
    StretchDraw(target, Rect{0, 0, 3, 3}, empty, Rect{0, 0, 2, 2}, DrawMode::Opaque);
    // The right edge is left of the left edge: such a rectangle counts as empty and does not
    // mirror the picture.
    StretchDraw(target, Rect{3, 3, 1, 1}, source, source.BoundsRect(), DrawMode::Opaque);
    TransformDraw(empty, source, AffineTransform::Identity(), DrawMode::Opaque);
    TransformDraw(target, empty, AffineTransform::Identity(), DrawMode::Opaque);
    FillRect(empty, Rect{0, 0, 5, 5}, Rgb(1, 2, 3));
    FillRect(target, Rect{4, 4, 2, 2}, Rgb(1, 2, 3));
    ExpectUntouchedOutside(target, Rect{2, 2, 4, 4});
}

TEST(DrawTest, StretchTwoByTwoToFourByFour)
{
    Bitmap32 source(2, 2);
    source.SetPixel(0, 0, Argb(255, 0, 0, 0));
    source.SetPixel(1, 0, Argb(255, 200, 0, 0));
    source.SetPixel(0, 1, Argb(255, 0, 100, 0));
    source.SetPixel(1, 1, Argb(255, 200, 100, 0));
    Bitmap32 target(4, 4);
    StretchDraw(target, target.BoundsRect(), source, source.BoundsRect(), DrawMode::Opaque);
    // Target centres map to -0.25 (clamped to 0), 0.25, 0.75, 1.25 (clamped to 1).
    const std::uint32_t reds[4] = {0, 50, 150, 200};
    // Red changes only across and green only down, so each axis is checked by itself: a quarter of
    // the way is 50 out of 200 and 25 out of 100.
    const std::uint32_t greens[4] = {0, 25, 75, 100};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(target.Pixel(x, y), Argb(255, reds[x], greens[y], 0)) << x << "," << y;
}

TEST(DrawTest, StretchDownscaleAveragesNeighbours)
{
    // 4 -> 2 maps target centres to 0.5 and 2.5: each output is the mean of a pair.
    Bitmap32 source(4, 1);
    const std::uint32_t values[4] = {0, 100, 200, 250};
    for (int x = 0; x < 4; ++x)
        source.SetPixel(x, 0, Argb(255, values[x], 0, 255 - values[x]));
    Bitmap32 target(2, 1);
    StretchDraw(target, target.BoundsRect(), source, source.BoundsRect(), DrawMode::Opaque);
    // Blue runs against red, so the pair 255 and 155 gives 205 while 0 and 100 give 50.
    EXPECT_EQ(target.Pixel(0, 0), Argb(255, 50, 0, 205));
    EXPECT_EQ(target.Pixel(1, 0), Argb(255, 225, 0, 30));
}

TEST(DrawTest, StretchOfEqualSizeCopiesExactly)
{
    const Bitmap32 source = SourcePattern(5, 4, 99);
    Bitmap32 target = TargetPattern(7, 6);
    // At equal size the target centres fall on whole source pixels, so nothing is mixed and even
    // the alpha of 99 comes through.
    StretchDraw(target, Rect::FromSize(1, 1, 5, 4), source, source.BoundsRect(), DrawMode::Opaque);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(target.Pixel(x + 1, y + 1), source.Pixel(x, y));
    ExpectUntouchedOutside(target, Rect::FromSize(1, 1, 5, 4));
}

TEST(DrawTest, StretchNeverBleedsColourFromOutsideTheSourceRect)
{
    // A green 2x2 island inside red: only green may come out.
    Bitmap32 source(6, 6);
    source.Clear(Rgb(255, 0, 0));
    FillRect(source, Rect{2, 2, 4, 4}, Rgb(0, 255, 0));
    // Enlarging, shrinking to one pixel, and keeping one side while stretching the other. At width
    // 7 the first centre maps to about 0.36 left of the rectangle's first pixel; clamping only to
    // the bitmap would mix in the red column beside it.
    for (Size size : {Size{7, 5}, Size{1, 1}, Size{2, 9}, Size{31, 17}}) {
        Bitmap32 target = TargetPattern(40, 20);
        const Rect into = Rect::FromSize(3, 2, size.Width, size.Height);
        StretchDraw(target, into, source, Rect{2, 2, 4, 4}, DrawMode::Opaque);
        for (int y = into.Top; y < into.Bottom; ++y)
            for (int x = into.Left; x < into.Right; ++x)
                ASSERT_EQ(target.Pixel(x, y), Rgb(0, 255, 0)) << size.Width << "x" << size.Height << " at " << x << "," << y;
        ExpectUntouchedOutside(target, into);
    }
}

TEST(DrawTest, StretchClipsToTheTarget)
{
    const Bitmap32 source = SourcePattern(3, 3);
    for (DrawMode mode : {DrawMode::Opaque, DrawMode::Blend}) {
        Bitmap32 target = TargetPattern(6, 5);
        // A 7 x 7 area of which only 3 x 4 pixels are visible.
        StretchDraw(target, Rect{-4, -3, 3, 4}, source, source.BoundsRect(), mode);
        ExpectUntouchedOutside(target, Rect{0, 0, 3, 4});
        target = TargetPattern(6, 5);
        // Again 7 x 7, now cut at the right and bottom to 2 x 3 pixels, and with a master alpha.
        StretchDraw(target, Rect{4, 2, 11, 9}, source, source.BoundsRect(), mode, MasterAlpha{128});
        ExpectUntouchedOutside(target, Rect{4, 2, 6, 5});
    }
    // The visible part equals the same part of an unclipped stretch.
    Bitmap32 whole(7, 7);
    StretchDraw(whole, whole.BoundsRect(), source, source.BoundsRect(), DrawMode::Opaque);
    Bitmap32 clipped(4, 4);
    // The same 7 x 7 size, moved by -3. The scale has to come from the whole rectangle: taken from
    // the visible 4 x 4 part, the picture would be squeezed into it.
    StretchDraw(clipped, Rect{-3, -3, 4, 4}, source, source.BoundsRect(), DrawMode::Opaque);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(clipped.Pixel(x, y), whole.Pixel(x + 3, y + 3));
}

TEST(DrawTest, StretchBlendsByAlphaAndMaster)
{
    Bitmap32 source(1, 1);
    source.SetPixel(0, 0, Argb(128, 255, 255, 255));
    Bitmap32 target(3, 2);
    target.Clear(Rgb(0, 0, 0));
    // A single source pixel serves the whole target, since all positions clamp to it. Its alpha of
    // 128 times the master of 128 gives 64, and white at 64 over black is 64.
    StretchDraw(target, target.BoundsRect(), source, source.BoundsRect(), DrawMode::Blend, MasterAlpha{128});
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(target.Pixel(x, y), Argb(255, 64, 64, 64));
}

TEST(DrawTest, IdentityAndWholePixelTranslationCopyExactly)
{
    const Bitmap32 source = SourcePattern(5, 3, 200);
    Bitmap32 target = TargetPattern(9, 7);
    TransformDraw(target, source, AffineTransform::Identity(), DrawMode::Opaque);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(target.Pixel(x, y), source.Pixel(x, y));
    ExpectUntouchedOutside(target, Rect{0, 0, 5, 3});

    target = TargetPattern(9, 7);
    // Source row 0 ends up above the target, so row 1 appears in row 0. Of the five columns only
    // the first three fit, at 6 to 8.
    TransformDraw(target, source, AffineTransform::Translation(6, -1), DrawMode::Opaque);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(target.Pixel(6 + x, y), source.Pixel(x, y + 1));
    ExpectUntouchedOutside(target, Rect{6, 0, 9, 2});
}

TEST(DrawTest, QuarterTurnRotatesATwoByThreePicture)
{
    // Positive angles turn clockwise on the screen: the source's left column becomes
    // the target's top row, read from bottom to top.
    const Bitmap32 source = SourcePattern(2, 3);
    Bitmap32 target = TargetPattern(6, 5);
    // The turn swings the picture to the left of the origin by its height; the 3 brings it back
    // and the 1 on each axis is a margin. The centre of source (0, 0) goes from (0.5, 0.5) to
    // (-0.5, 0.5) and then to (3.5, 1.5), which is pixel (3, 1).
    const AffineTransform turn =
        AffineTransform::Translation(3 + 1, 1).Multiplied(AffineTransform::Rotation(std::numbers::pi / 2));
    TransformDraw(target, source, turn, DrawMode::Opaque);
    // Source (x, y) lands on target (4 - 1 - y, 1 + x).
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(target.Pixel(3 - y, 1 + x), source.Pixel(x, y)) << x << "," << y;
    ExpectUntouchedOutside(target, Rect{1, 1, 4, 3});
}

TEST(DrawTest, TransformClipsAndSingularTransformsDrawNothing)
{
    const Bitmap32 source = SourcePattern(4, 4);
    Bitmap32 target = TargetPattern(5, 5);
    TransformDraw(target, source, AffineTransform::Scaling(0, 2), DrawMode::Opaque);
    // Singular without a zero factor: 1 * 4 - 2 * 2 = 0, so the whole picture falls onto a line.
    TransformDraw(target, source, AffineTransform{1, 2, 0, 2, 4, 0}, DrawMode::Blend);
    ExpectUntouchedOutside(target, Rect{});

    // Rotated and scaled well past every edge: nothing outside the target, no crash.
    const AffineTransform big = AffineTransform::Translation(2.5, 2.5)
                                    .Multiplied(AffineTransform::Rotation(0.3))
                                    .Multiplied(AffineTransform::Scaling(3, 3))
                                    .Multiplied(AffineTransform::Translation(-2, -2));
    Bitmap32 small = TargetPattern(5, 5);
    // The picture's middle sits on the target's middle and its sides reach 6 pixels from there.
    // The target's corners are only about 3.5 away, so it is covered at any angle, and blue 255
    // can come only from the source.
    TransformDraw(small, source, big, DrawMode::Opaque);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(BlueOf(small.Pixel(x, y)), 255u) << "fully covered target, pixel " << x << "," << y;

    // Absurd scales and positions neither crash nor write anything unexpected.
    Bitmap32 absurd = TargetPattern(5, 5);
    // The whole picture shrinks to 4e-9 pixels and covers no pixel centre.
    TransformDraw(absurd, source, AffineTransform::Scaling(1e-9, 1e-9), DrawMode::Opaque);
    // An offset of 1e300 fits no integer type, and converting it to one would be undefined in C++,
    // so it has to be clipped while still a floating-point number.
    TransformDraw(absurd, source, AffineTransform::Translation(1e300, -1e300), DrawMode::Blend);
    // The determinant is about 1, so a test for singular transforms does not catch this one; the
    // picture is just far too flat to reach a pixel centre.
    TransformDraw(absurd, source, AffineTransform{1e200, 0, 0, 0, 1e-200, 0}, DrawMode::Opaque);
    ExpectUntouchedOutside(absurd, Rect{});

    // A picture far outside leaves everything alone.
    Bitmap32 away = TargetPattern(5, 5);
    TransformDraw(away, source, AffineTransform::Translation(-100, 3), DrawMode::Opaque);
    ExpectUntouchedOutside(away, Rect{});
}

TEST(DrawTest, AffineTransformAlgebra)
{
    // A rotation and an uneven scale do not commute, so an inverse with its parts in the wrong
    // order would not give the identity below.
    const AffineTransform t = AffineTransform::Translation(3, -2)
                                  .Multiplied(AffineTransform::Rotation(0.7))
                                  .Multiplied(AffineTransform::Scaling(2, 0.5));
    AffineTransform inverse;
    ASSERT_TRUE(t.Invert(inverse));
    const AffineTransform product = t.Multiplied(inverse);
    // A, B, D and E are the linear part, C and F the translation. The tolerance allows for
    // rounding in the sines and products.
    EXPECT_NEAR(product.A, 1, 1e-12);
    EXPECT_NEAR(product.B, 0, 1e-12);
    EXPECT_NEAR(product.C, 0, 1e-12);
    EXPECT_NEAR(product.D, 0, 1e-12);
    EXPECT_NEAR(product.E, 1, 1e-12);
    EXPECT_NEAR(product.F, 0, 1e-12);
    // First the right-hand side, then the left: scale (1,0) to (2,0), then move it.
    const AffineTransform moveAfterScale = AffineTransform::Translation(5, 0).Multiplied(AffineTransform::Scaling(2, 2));
    // The x of point (1, 0): 1 * 2 + 5 = 7. Moving first and scaling afterwards would give 12.
    EXPECT_DOUBLE_EQ(moveAfterScale.A * 1 + moveAfterScale.C, 7);
    AffineTransform unused;
    EXPECT_FALSE(AffineTransform::Scaling(0, 1).Invert(unused));
}

TEST(DrawTest, FillAndFrame)
{
    Bitmap32 target = TargetPattern(8, 8);
    // Only columns 0 and 1 and rows 6 and 7 of this rectangle lie on the target.
    FillRect(target, Rect{-3, 6, 2, 20}, Rgb(9, 9, 9));
    EXPECT_EQ(target.Pixel(0, 7), Rgb(9, 9, 9));
    EXPECT_EQ(target.Pixel(1, 6), Rgb(9, 9, 9));
    ExpectUntouchedOutside(target, Rect{0, 6, 2, 8});

    target = TargetPattern(8, 8);
    // The pattern is black at (0, 0), so white at alpha 128 gives 128.
    FillRect(target, Rect{0, 0, 1, 1}, Argb(128, 255, 255, 255), DrawMode::Blend);
    EXPECT_EQ(target.Pixel(0, 0), Argb(255, 128, 128, 128));

    target = TargetPattern(8, 8);
    FrameRect(target, Rect{1, 1, 7, 6}, Rgb(1, 1, 1), 2);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // The outline grows inwards: 2 pixels off each side of (1, 1, 7, 6) leave the hole (3,
            // 3, 5, 4), which is 2 x 1.
            const bool inFrame = Rect{1, 1, 7, 6}.Contains(x, y) && !Rect{3, 3, 5, 4}.Contains(x, y);
            if (inFrame) {
                EXPECT_EQ(target.Pixel(x, y), Rgb(1, 1, 1)) << x << "," << y;
            }
        }
    ExpectUntouchedOutside(target, Rect{1, 1, 7, 6});
    // The hole is inside the rectangle that the check above leaves out, so it needs a look of its
    // own.
    EXPECT_EQ(target.Pixel(3, 3), Argb(255, 3, 3, 0));

    // A blended outline thicker than the rectangle covers each pixel once.
    target = TargetPattern(8, 8);
    target.Clear(Rgb(0, 0, 0));
    // Four overlapping 3-pixel sides would blend some pixels twice, and a second pass would turn
    // 128 into 192.
    FrameRect(target, Rect{2, 2, 5, 5}, Argb(128, 255, 255, 255), 3, DrawMode::Blend);
    for (int y = 2; y < 5; ++y)
        for (int x = 2; x < 5; ++x)
            EXPECT_EQ(target.Pixel(x, y), Argb(255, 128, 128, 128)) << x << "," << y;
    // Partly outside the target.
    target = TargetPattern(8, 8);
    // The top, left and right sides lie outside the target; only the bottom side, row 2, crosses
    // it.
    FrameRect(target, Rect{-2, -2, 20, 3}, Rgb(1, 1, 1), 1);
    ExpectUntouchedOutside(target, Rect{0, 2, 8, 3});
}

}  // namespace
}  // namespace lumivane

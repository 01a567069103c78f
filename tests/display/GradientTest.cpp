#include <gtest/gtest.h>

#include <cmath>

#include "display/Gradient.h"
#include "display/SystemColors.h"

namespace lumivane {
namespace {

constexpr std::uint32_t Black = 0x000000;
constexpr std::uint32_t White = 0xFFFFFF;

TEST(MulDivRound, RoundsHalvesToEvenBothWays)
{
    EXPECT_EQ(MulDivRound(1, 5, 2), 2);    // 2.5
    EXPECT_EQ(MulDivRound(3, 1, 2), 2);    // 1.5
    EXPECT_EQ(MulDivRound(7, 1, 2), 4);    // 3.5
    EXPECT_EQ(MulDivRound(-5, 1, 2), -2);  // -2.5
    EXPECT_EQ(MulDivRound(-7, 1, 2), -4);  // -3.5
    EXPECT_EQ(MulDivRound(5, -1, 2), -2);
    EXPECT_EQ(MulDivRound(10, 3, 4), 8);   // 7.5
    EXPECT_EQ(MulDivRound(2, 3, 4), 2);    // 1.5
    EXPECT_EQ(MulDivRound(1, 1, 0), 0);
    EXPECT_EQ(MulDivRound(2000000000, 3, 7), 857142857);
}

TEST(GradientStepColor, InterpolatesEachChannelFromColourOneToColourTwo)
{
    // 0x00BBGGRR: colour 1 is red, colour 2 is blue.
    EXPECT_EQ(GradientStepColor(0x0000FF, 0xFF0000, 0, 255), Rgb(255, 0, 0));
    EXPECT_EQ(GradientStepColor(0x0000FF, 0xFF0000, 255, 255), Rgb(0, 0, 255));
    EXPECT_EQ(GradientStepColor(0x0000FF, 0xFF0000, 100, 255), Rgb(155, 0, 100));
    EXPECT_EQ(GradientStepColor(0x102030, 0x102030, 77, 155), Rgb(0x30, 0x20, 0x10));
    // The rounded part is the step away from colour 1: 2 * 255 / 4 = 127.5 rounds to the
    // even 128, and -127.5 to -128, so the two directions meet at different greys.
    EXPECT_EQ(GradientStepColor(Black, White, 2, 4), Rgb(128, 128, 128));
    EXPECT_EQ(GradientStepColor(White, Black, 2, 4), Rgb(127, 127, 127));
}

TEST(FillStyleOfGradientStyle, FollowsTheTable)
{
    const int expected[] = {0, 1, 0, 2, 3, 4, 5, 10, 12};
    for (int style = 0; style <= 8; ++style)
        EXPECT_EQ(FillStyleOfGradientStyle(style), expected[style]) << style;
    EXPECT_EQ(FillStyleOfGradientStyle(-1), 0);
    EXPECT_EQ(FillStyleOfGradientStyle(9), 0);
}

struct BandCase {
    int FillStyle;
    int Width;
    int Height;
    int X;
    int Y;
    int Step;      // the step whose colour the pixel has
    int LastStep;  // N of the style
};

std::ostream& operator<<(std::ostream& out, const BandCase& c)
{
    return out << "style " << c.FillStyle << " " << c.Width << "x" << c.Height << " at (" << c.X << "," << c.Y
               << ")";
}

class GradientBandEdges : public testing::TestWithParam<BandCase> {};

// Black to white: the grey level of a pixel tells which step painted it.
TEST_P(GradientBandEdges, PixelHasTheColourOfItsStep)
{
    const BandCase& c = GetParam();
    Bitmap32 bitmap(c.Width, c.Height);
    GradientFill(bitmap, c.FillStyle, Black, {0, 0, c.Width, c.Height}, White);
    const auto grey = static_cast<std::uint32_t>(MulDivRound(c.Step, 255, c.LastStep));
    EXPECT_EQ(bitmap.Pixel(c.X, c.Y), Rgb(grey, grey, grey));
}

INSTANTIATE_TEST_SUITE_P(
    Styles, GradientBandEdges,
    testing::Values(
        // 0: vertical bands k*W/256 .. (k+1)*W/256.
        BandCase{0, 512, 4, 0, 0, 0, 255}, BandCase{0, 512, 4, 1, 3, 0, 255}, BandCase{0, 512, 4, 2, 0, 1, 255},
        BandCase{0, 512, 4, 255, 0, 127, 255}, BandCase{0, 512, 4, 256, 0, 128, 255},
        BandCase{0, 512, 4, 511, 2, 255, 255},
        // W = 100: 32*100/256 = 12.5 rounds to 12, so band 31 is empty and pixel 12 is band 32.
        // Band 255 starts at 255*100/256 = 99.6 -> 100 and is empty: the right edge is band 254.
        BandCase{0, 100, 2, 11, 0, 29, 255}, BandCase{0, 100, 2, 12, 0, 32, 255}, BandCase{0, 100, 2, 99, 0, 254, 255},
        // Narrower than 256 steps: each pixel takes the one band that covers it.
        BandCase{0, 3, 1, 0, 0, 42, 255}, BandCase{0, 3, 1, 1, 0, 127, 255}, BandCase{0, 3, 1, 2, 0, 213, 255},
        // Wide enough: colour 1 at the left edge, colour 2 at the right edge.
        BandCase{0, 1920, 1, 0, 0, 0, 255}, BandCase{0, 1920, 1, 7, 0, 0, 255}, BandCase{0, 1920, 1, 8, 0, 1, 255},
        BandCase{0, 1920, 1, 1919, 0, 255, 255}, BandCase{0, 1920, 1, 1912, 0, 255, 255},
        BandCase{0, 1920, 1, 1911, 0, 254, 255},
        // 1: horizontal bands.
        BandCase{1, 4, 512, 0, 0, 0, 255}, BandCase{1, 4, 512, 3, 2, 1, 255}, BandCase{1, 4, 512, 1, 511, 255, 255},
        BandCase{1, 2, 100, 0, 12, 32, 255},
        // 3: rectangles shrinking by W/2/255 = 1 and H/2/255 = 0.5 per step, truncated.
        BandCase{3, 510, 255, 0, 0, 0, 255}, BandCase{3, 510, 255, 509, 254, 0, 255},
        BandCase{3, 510, 255, 10, 100, 10, 255}, BandCase{3, 510, 255, 255, 10, 21, 255},
        BandCase{3, 510, 255, 255, 127, 254, 255},
        // 4: rows from both edges toward the middle, colour 2 in the middle.
        BandCase{4, 3, 9, 0, 0, 0, 4}, BandCase{4, 3, 9, 1, 8, 0, 4}, BandCase{4, 3, 9, 2, 1, 1, 4},
        BandCase{4, 3, 9, 0, 7, 1, 4}, BandCase{4, 3, 9, 0, 4, 4, 4}, BandCase{4, 3, 8, 0, 2, 2, 4},
        BandCase{4, 3, 8, 0, 3, 4, 4}, BandCase{4, 3, 8, 0, 4, 4, 4}, BandCase{4, 3, 8, 0, 5, 2, 4},
        // 5: columns likewise.
        BandCase{5, 9, 3, 0, 0, 0, 4}, BandCase{5, 9, 3, 8, 2, 0, 4}, BandCase{5, 9, 3, 4, 1, 4, 4},
        BandCase{5, 9, 3, 6, 0, 2, 4},
        // 10: triangles fanning from the centre; with W = H = 255 each base is one pixel.
        BandCase{10, 255, 255, 0, 100, 100, 255}, BandCase{10, 255, 255, 100, 0, 100, 255},
        BandCase{10, 255, 255, 254, 100, 154, 255}, BandCase{10, 255, 255, 100, 254, 154, 255},
        BandCase{10, 255, 255, 0, 0, 0, 255},
        // 12: the polygon (k,k), (0,H), (W-k,H-k), (W,0) with W = H = 510.
        BandCase{12, 510, 510, 0, 0, 0, 255}, BandCase{12, 510, 510, 509, 509, 0, 255},
        BandCase{12, 510, 510, 200, 200, 200, 255}, BandCase{12, 510, 510, 300, 300, 209, 255},
        // 2: ellipses; the last ones sit at the centre.
        BandCase{2, 200, 100, 100, 50, 155, 155}, BandCase{2, 200, 100, 101, 51, 155, 155}));

TEST(GradientFill, EllipsesGrowTowardTheCentre)
{
    Bitmap32 bitmap(200, 100);
    GradientFill(bitmap, 2, Black, {0, 0, 200, 100}, White);
    std::uint32_t previous = 0;
    for (int x = 0; x <= 100; ++x) {
        const std::uint32_t grey = RedOf(bitmap.Pixel(x, 50));
        EXPECT_GE(grey, previous) << x;
        previous = grey;
    }
    // The corners lie in the first, largest ellipses.
    EXPECT_LT(RedOf(bitmap.Pixel(0, 0)), 255u * 20 / 155);
    EXPECT_LT(RedOf(bitmap.Pixel(199, 99)), 255u * 20 / 155);
}

TEST(GradientFill, EveryStyleCoversTheWholeBitmapWithOpaquePixels)
{
    for (int style : {0, 1, 2, 3, 4, 5, 10, 12}) {
        Bitmap32 bitmap(37, 23);
        bitmap.Clear(Argb(0, 1, 2, 3));
        GradientFill(bitmap, style, 0x00FF00, {0, 0, 37, 23}, 0x0000FF);
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 37; ++x)
                ASSERT_EQ(AlphaOf(bitmap.Pixel(x, y)), 255u) << "style " << style << " at " << x << "," << y;
    }
}

TEST(GradientFill, DrawsAtTheRectanglesRightBottomSizeFromTheOrigin)
{
    Bitmap32 canvas(8, 4);
    canvas.Clear(Rgb(9, 9, 9));
    GradientFill(canvas, 0, 0x0000FF, {3, 1, 4, 2}, 0x0000FF);
    EXPECT_EQ(canvas.Pixel(0, 0), Rgb(255, 0, 0));
    EXPECT_EQ(canvas.Pixel(3, 1), Rgb(255, 0, 0));
    EXPECT_EQ(canvas.Pixel(4, 0), Rgb(9, 9, 9));
    EXPECT_EQ(canvas.Pixel(0, 2), Rgb(9, 9, 9));
    // A rectangle larger than the canvas is cut at the canvas.
    GradientFill(canvas, 1, 0x00FF00, {0, 0, 100, 100}, 0x00FF00);
    EXPECT_EQ(canvas.Pixel(7, 3), Rgb(0, 255, 0));
}

TEST(ResolveColor, MapsSystemColourCodesAndKeepsPlainColours)
{
    EXPECT_EQ(ResolveColor(0x00123456), 0x00123456u);
    EXPECT_EQ(ResolveColor(static_cast<std::int32_t>(0xFF000005)), 0x00FFFFFFu);  // window
    EXPECT_EQ(ResolveColor(static_cast<std::int32_t>(0xFF000001)), 0x00A56E3Au);  // desktop
    EXPECT_EQ(ResolveColor(static_cast<std::int32_t>(0xFF0000F0)), 0u);
    EXPECT_EQ(ResolveColor(0x02123456), 0x00123456u);
}

}  // namespace
}  // namespace lumivane

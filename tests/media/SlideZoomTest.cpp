#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "common/Random.h"
#include "display/DisplayTestSupport.h"
#include "media/SlideZoom.h"

namespace lumivane {
namespace {

const Color32 Red = Rgb(255, 0, 0);
const Color32 Blue = Rgb(0, 0, 255);

constexpr SlideZoomFlags Pan{true, false};
constexpr SlideZoomFlags Rotate{false, true};

TEST(SlideZoom, PanGrowsA1000By750PictureBy50To249PixelsAndShiftsByPartOfIt)
{
    const Rect start{100, 50, 1100, 800};
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        RandomSeed(seed);
        const SlideZoomState zoom = PrepareSlideZoom(start, 1080, Pan, 0);
        const Rect& end = zoom.ZoomEndRect;
        const int c = end.Width() - start.Width();
        const int e = end.Height() - start.Height();
        ASSERT_GE(c, 50);
        ASSERT_LE(c, 249);
        EXPECT_EQ(e, static_cast<int>(std::nearbyint(c / 1000.0 * 750)));
        const int d = start.Left - end.Left;
        const int f = start.Top - end.Top;
        ASSERT_GE(d, 0);
        ASSERT_LT(d, c);
        ASSERT_GE(f, 0);
        ASSERT_LT(f, std::max(e, 1));
        EXPECT_EQ(zoom.ZoomAngle, 0);
        EXPECT_EQ(zoom.ZoomRect, (RectF{100, 50, 1100, 800}));
    }
}

TEST(SlideZoom, RotateAloneGrowsAboutTheCentreAndTiltsUpToFiveDegrees)
{
    const Rect start{100, 50, 1100, 800};
    std::set<int> angles;
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        RandomSeed(seed);
        const SlideZoomState zoom = PrepareSlideZoom(start, 1080, Rotate, 0);
        const int c = zoom.ZoomEndRect.Width() - start.Width();
        const int e = zoom.ZoomEndRect.Height() - start.Height();
        EXPECT_EQ(start.Left - zoom.ZoomEndRect.Left, c / 2);
        EXPECT_EQ(start.Top - zoom.ZoomEndRect.Top, e / 2);
        angles.insert(zoom.ZoomAngle);
    }
    EXPECT_EQ(*angles.begin(), -5);
    EXPECT_EQ(*angles.rbegin(), 5);
    EXPECT_EQ(angles.size(), 11u);
}

// A full-screen 1920 x 1080 picture that grows by 200 pixels: the end rectangle is
// (-100, -56, 2020, 1136); A = asin(540 / 1216.07) = 26.36, phi = asin(596 / 1216.07) =
// 29.35 degrees, so the tilt is floor(-2.99) = -3, with either sign.
TEST(SlideZoom, PictureOfTheFullHeightTiltsByTheAngleItsGrowthCovers)
{
    std::set<int> angles;
    for (std::uint32_t seed = 1; seed <= 20000 && angles.size() < 2; ++seed) {
        RandomSeed(seed);
        const SlideZoomState zoom = PrepareSlideZoom({0, 0, 1920, 1080}, 1080, Rotate, 0);
        if (zoom.ZoomEndRect == Rect{-100, -56, 2020, 1136})
            angles.insert(zoom.ZoomAngle);
    }
    EXPECT_EQ(angles, (std::set<int>{-3, 3}));
}

TEST(SlideZoom, ZeroWidthPictureDoesNotGrow)
{
    const SlideZoomState zoom = PrepareSlideZoom({10, 10, 10, 40}, 100, Pan, 0);
    EXPECT_EQ(zoom.ZoomEndRect, (Rect{10, 10, 10, 40}));
}

struct ProgressCase {
    std::int32_t Interval;
    std::int64_t Elapsed;
    std::int64_t Expected;
};

class SlideZoomEasing : public testing::TestWithParam<ProgressCase> {};

TEST_P(SlideZoomEasing, ProgressAt)
{
    EXPECT_EQ(SlideZoomProgress(GetParam().Elapsed, GetParam().Interval), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Intervals, SlideZoomEasing,
    testing::Values(
        // 5 s: eases in over the first second, linear, eases out, stops at 4000 of 5000.
        ProgressCase{5000, 0, 0}, ProgressCase{5000, 500, 125}, ProgressCase{5000, 1000, 500},
        ProgressCase{5000, 2500, 2000}, ProgressCase{5000, 4000, 3500}, ProgressCase{5000, 4500, 3875},
        ProgressCase{5000, 5000, 4000},
        // After the slide's time the motion holds its end instead of turning back.
        ProgressCase{5000, 6000, 4000}, ProgressCase{5000, 60000, 4000},
        // Below 2 s no easing; limited to I - 1000.
        ProgressCase{1500, 300, 300}, ProgressCase{1500, 800, 500},
        // Below 1 s no limit: linear in time, up to the slide's time.
        ProgressCase{800, 500, 500}, ProgressCase{800, 2000, 800}));

TEST(SlideZoom, RectangleAndTiltMoveTheirShareOfTheWay)
{
    SlideZoomState zoom;
    zoom.ZoomStartRect = {0, 0, 100, 100};
    zoom.ZoomEndRect = {-10, -20, 110, 130};
    zoom.ZoomAngle = 4;
    zoom.ZoomStartTime = 1000;
    UpdateSlideZoom(zoom, 5000, 3500);  // p = 2000: 0.4 of the way
    EXPECT_EQ(zoom.ZoomRect, (RectF{-4, -8, 104, 112}));
    EXPECT_FLOAT_EQ(zoom.ZoomCurrentAngle, 1.6f);
    EXPECT_EQ(zoom.ZoomLastTick, 3500u);
    UpdateSlideZoom(zoom, 5000, 6000);  // the end of the slide: 0.8
    EXPECT_EQ(zoom.ZoomRect, (RectF{-8, -16, 108, 124}));
    EXPECT_FLOAT_EQ(zoom.ZoomCurrentAngle, 3.2f);
}

TEST(SlideZoom, RunsUntilItsEndUnlessNothingMoves)
{
    SlideZoomState zoom;
    zoom.ZoomStartRect = {0, 0, 100, 100};
    zoom.ZoomEndRect = {-10, -10, 110, 110};
    zoom.ZoomStartTime = 1000;
    EXPECT_TRUE(SlideZoomRunning(zoom, Pan, 5000, 1000));
    EXPECT_TRUE(SlideZoomRunning(zoom, Pan, 5000, 5500));
    EXPECT_FALSE(SlideZoomRunning(zoom, Pan, 5000, 6000));
    EXPECT_FALSE(SlideZoomRunning(zoom, {}, 5000, 2000));
    // With 1.5 s the motion stops after half a second.
    EXPECT_FALSE(SlideZoomRunning(zoom, Pan, 1500, 1500));
    zoom.ZoomEndRect = zoom.ZoomStartRect;
    EXPECT_FALSE(SlideZoomRunning(zoom, Pan, 5000, 2000));
    zoom.ZoomAngle = 2;
    EXPECT_TRUE(SlideZoomRunning(zoom, Rotate, 5000, 2000));
}

// A 4 x 4 red picture placed at (2, 2) on a blue 10 x 10 background.
class SlideZoomDrawing : public testing::Test {
protected:
    SlideZoomDrawing() : background(Solid(10, 10, Blue))
    {
        zoom.ZoomStartRect = {2, 2, 6, 6};
        zoom.ZoomEndRect = zoom.ZoomStartRect;
        zoom.ZoomRect = {2, 2, 6, 6};
    }
    // Where the red pixels are.
    static Rect RedArea(const Bitmap32& frame)
    {
        Rect area{frame.Width(), frame.Height(), 0, 0};
        for (int y = 0; y < frame.Height(); ++y)
            for (int x = 0; x < frame.Width(); ++x)
                if (frame.Pixel(x, y) == Red)
                    area = {std::min(area.Left, x), std::min(area.Top, y), std::max(area.Right, x + 1),
                            std::max(area.Bottom, y + 1)};
        return area;
    }
    Bitmap32 background;
    SlideZoomState zoom;
    Bitmap32 frame;
};

TEST_F(SlideZoomDrawing, AtTheStartThePictureLiesWhereItWasPlaced)
{
    DrawSlideZoomFrame(frame, background, Solid(4, 4, Red), zoom, {});
    EXPECT_EQ(RedArea(frame), (Rect{2, 2, 6, 6}));
    DrawSlideZoomFrame(frame, background, Solid(4, 4, Red), zoom, Pan);
    EXPECT_EQ(RedArea(frame), (Rect{2, 2, 6, 6}));
    // With ZoomRotate the frame has a transparent one-pixel ring that lies outside.
    Bitmap32 ringed = Solid(6, 6, 0);
    FillRect(ringed, {1, 1, 5, 5}, Red);
    DrawSlideZoomFrame(frame, background, ringed, zoom, Rotate);
    EXPECT_EQ(RedArea(frame), (Rect{2, 2, 6, 6}));
    EXPECT_EQ(frame.Pixel(1, 1), Blue);
}

TEST_F(SlideZoomDrawing, DriftMovesAndZoomScalesThePicture)
{
    zoom.ZoomRect = {3, 1, 7, 5};
    DrawSlideZoomFrame(frame, background, Solid(4, 4, Red), zoom, Pan);
    EXPECT_EQ(RedArea(frame), (Rect{3, 1, 7, 5}));
    zoom.ZoomRect = {2, 2, 10, 10};  // twice the size
    DrawSlideZoomFrame(frame, background, Solid(4, 4, Red), zoom, Pan);
    EXPECT_EQ(RedArea(frame), (Rect{2, 2, 10, 10}));
    // A quarter turn about the centre of a square leaves it in place.
    zoom.ZoomRect = {2, 2, 6, 6};
    zoom.ZoomCurrentAngle = 90;
    Bitmap32 ringed = Solid(6, 6, 0);
    FillRect(ringed, {1, 1, 5, 5}, Red);
    DrawSlideZoomFrame(frame, background, ringed, zoom, Rotate);
    EXPECT_EQ(RedArea(frame), (Rect{2, 2, 6, 6}));
}

// A picture that hides the background is drawn without it, to the same pixels; one with
// transparent pixels, or that leaves part of the target uncovered, is laid over it.
TEST(SlideZoom, PictureThatCoversTheTargetGivesTheSameFrameWithoutTheBackground)
{
    const Bitmap32 background = Solid(10, 8, Blue);
    Bitmap32 picture(12, 10);
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            picture.SetPixel(x, y, Rgb(static_cast<std::uint32_t>(x * 20), static_cast<std::uint32_t>(y * 25), 90));
    Bitmap32 ringed = Solid(14, 12, 0);
    Draw(ringed, {1, 1}, picture, DrawMode::Opaque);
    Bitmap32 holed = ringed;
    holed.SetPixel(7, 6, Argb(0, 0, 0, 0));
    SlideZoomState zoom;
    zoom.ZoomStartRect = {-1, -1, 11, 9};
    struct Case {
        RectF ZoomRect;
        float Angle;
        const Bitmap32* Frame;
        bool Covers;
    };
    const Case cases[] = {
        {{-2, -2, 11.5f, 9.25f}, 2, &ringed, true},
        {{-1, -1, 11, 9}, 0, &ringed, true},
        {{1, 1, 13, 11}, 0, &ringed, false},  // drifted off the top left corner
        {{-2, -2, 11.5f, 9.25f}, 2, &holed, true},
    };
    for (const Case& c : cases) {
        zoom.ZoomRect = c.ZoomRect;
        zoom.ZoomCurrentAngle = c.Angle;
        const Rect area = OpaqueImageArea(*c.Frame, Rotate);
        EXPECT_EQ(area.IsEmpty(), c.Frame == &holed);
        Bitmap32 fast;
        Bitmap32 blended;
        DrawSlideZoomFrame(fast, background, *c.Frame, zoom, Rotate, area);
        DrawSlideZoomFrame(blended, background, *c.Frame, zoom, Rotate, {});
        EXPECT_EQ(fast, blended);
        if (c.Frame == &ringed) {
            EXPECT_EQ(std::count(blended.Bits(), blended.Bits() + 80, Blue) == 0, c.Covers);
        }
    }
}

}  // namespace
}  // namespace lumivane

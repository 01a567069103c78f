#include <gtest/gtest.h>

#include "common/Random.h"
#include "display/DisplayTestSupport.h"
#include "display/Placement.h"

namespace lumivane {
namespace {

TEST(FitInsideRect, FitsTheLongSideAndRoundsTheOtherHalvesToEven)
{
    EXPECT_EQ(FitInsideRect(1920, 1080, 800, 600), (Rect{240, 0, 1680, 1080}));
    EXPECT_EQ(FitInsideRect(1920, 1080, 3000, 2000), (Rect{150, 0, 1770, 1080}));
    EXPECT_EQ(FitInsideRect(1920, 1080, 4000, 1000), (Rect{0, 300, 1920, 780}));
    // Same aspect: the >= branch takes the width.
    EXPECT_EQ(FitInsideRect(1920, 1080, 16, 9), (Rect{0, 0, 1920, 1080}));
    // 10 * 3 / 4 = 7.5 -> 8 (even); 10 * 5 / 4 = 12.5 -> 12 (even).
    EXPECT_EQ(FitInsideRect(10, 10, 4, 3), (Rect{0, 1, 10, 9}));
    EXPECT_EQ(FitInsideRect(10, 20, 4, 5), (Rect{0, 4, 10, 16}));
    // Any zero size gives the whole screen.
    EXPECT_EQ(FitInsideRect(10, 20, 0, 5), (Rect{0, 0, 10, 20}));
    EXPECT_EQ(FitInsideRect(0, 20, 3, 5), (Rect{0, 0, 0, 20}));
}

TEST(CoverRect, CoversTheScreenAndMayStartBeforeIt)
{
    EXPECT_EQ(CoverRect(1920, 1080, 800, 600), (Rect{0, -180, 1920, 1260}));
    EXPECT_EQ(CoverRect(1920, 1080, 4000, 1000), (Rect{-1200, 0, 3120, 1080}));
    // Same aspect: the strict > branch is not taken, so the width decides.
    EXPECT_EQ(CoverRect(1920, 1080, 16, 9), (Rect{0, 0, 1920, 1080}));
    EXPECT_EQ(CoverRect(10, 10, 4, 3), (Rect{-1, 0, 12, 10}));  // 10 * 4 / 3 = 13.33 -> 13; (10-13) div 2 = -1
    EXPECT_EQ(CoverRect(0, 0, 4, 3), (Rect{0, 0, 0, 0}));
}

struct PlacementCase {
    int Mode;
    int PictureWidth;
    int PictureHeight;
    Rect Expected;
};

class CentredPlacement : public testing::TestWithParam<PlacementCase> {};

TEST_P(CentredPlacement, OnAFullHdScreen)
{
    const PlacementCase& c = GetParam();
    EXPECT_EQ(PlacePicture(c.Mode, 1920, 1080, c.PictureWidth, c.PictureHeight), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, CentredPlacement,
    testing::Values(
        // 0: F = 800 * 1080 div 600 = 1440.
        PlacementCase{0, 800, 600, {240, 0, 1680, 1080}},
        // 0, wide picture: E = 1000 * 1920 div 4000 = 480.
        PlacementCase{0, 4000, 1000, {0, 300, 1920, 780}},
        // 0 truncates where FitInsideRect rounds: F = 1001 * 1080 div 999 = 1082, halves 541.
        PlacementCase{0, 1001, 999, {419, 0, 1501, 1080}},
        PlacementCase{1, 800, 600, {0, 0, 1920, 1080}},
        PlacementCase{2, 800, 600, {560, 240, 1360, 840}},
        // 2 never resizes: a larger picture is centred and cut.
        PlacementCase{2, 3000, 2000, {-540, -460, 2460, 1540}},
        // 4: as 2 when the picture fits, FitInsideRect (rounded) when it does not.
        PlacementCase{4, 800, 600, {560, 240, 1360, 840}},
        PlacementCase{4, 3000, 2000, {150, 0, 1770, 1080}},
        // One row too high: 1080 * 1920 / 1081 = 1918.2 -> 1918.
        PlacementCase{4, 1920, 1081, {1, 0, 1919, 1080}},
        // 6: E = 600 * 1920 div 800 = 1440, the overflow cut top and bottom.
        PlacementCase{6, 800, 600, {0, -180, 1920, 1260}},
        PlacementCase{6, 4000, 1000, {-1200, 0, 3120, 1080}}));

TEST(PlacePicture, RandomModesStayInsideTheFreeSpace)
{
    RandomSeed(7);
    for (int round = 0; round < 200; ++round) {
        // 3 and 5 with a picture that fits: anywhere with the picture wholly on the screen.
        for (int mode : {3, 5}) {
            const Rect r = PlacePicture(mode, 1920, 1080, 800, 600);
            EXPECT_EQ(r.Width(), 800);
            EXPECT_EQ(r.Height(), 600);
            EXPECT_GE(r.Left, 0);
            EXPECT_LT(r.Left, 1120);
            EXPECT_GE(r.Top, 0);
            EXPECT_LT(r.Top, 480);
        }
        // 3 with a picture larger than the screen: moved off the screen by up to the overflow.
        const Rect big = PlacePicture(3, 1920, 1080, 3000, 2000);
        EXPECT_EQ(big.Width(), 3000);
        EXPECT_LE(big.Left, 0);
        EXPECT_GT(big.Left, -1080);
        EXPECT_LE(big.Top, 0);
        EXPECT_GT(big.Top, -920);
        // 5 with a picture too big, and any mode outside 0..6: fitted, then placed at random.
        for (int mode : {5, 7, -3}) {
            const Rect fitted = PlacePicture(mode, 1920, 1080, 3000, 2000);
            EXPECT_EQ(fitted.Width(), 1620);
            EXPECT_EQ(fitted.Top, 0);
            EXPECT_EQ(fitted.Bottom, 1080);
            EXPECT_GE(fitted.Left, 0);
            EXPECT_LT(fitted.Left, 300);  // random(2 * 150)
        }
    }
}

TEST(PlacePicture, RandomModeWithAPictureAsWideAsTheScreenStartsAtZero)
{
    RandomSeed(3);
    for (int round = 0; round < 20; ++round) {
        const Rect r = PlacePicture(3, 1920, 1080, 1920, 600);
        EXPECT_EQ(r.Left, 0);
        EXPECT_EQ(r.Right, 1920);
        EXPECT_EQ(PlacePicture(7, 1920, 1080, 16, 9), (Rect{0, 0, 1920, 1080}));
    }
}

TEST(PlacePicture, RandomPlacementReachesBothEndsOfTheFreeSpace)
{
    RandomSeed(11);
    int lowest = 1 << 30;
    int highest = -1;
    for (int round = 0; round < 400; ++round) {
        const Rect r = PlacePicture(3, 10, 10, 6, 10);
        lowest = std::min(lowest, r.Left);
        highest = std::max(highest, r.Left);
    }
    // random(4): 0 .. 3, so the picture never touches the right edge.
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, 3);
}

TEST(PlacePicture, EmptyPictureTakesTheWholeScreen)
{
    for (int mode = -1; mode <= 7; ++mode)
        EXPECT_EQ(PlacePicture(mode, 640, 480, 0, 10), (Rect{0, 0, 640, 480})) << mode;
}

}  // namespace
}  // namespace lumivane

// Where the slide effects put their strips at chosen virtual times.

#include <gtest/gtest.h>

#include <string>

#include "trans/EffectHarness.h"
#include "trans/SmoothSlide.h"

namespace lumivane {
namespace {

using namespace harness;

// A part of a frame and where it must come from: `picture` moved by (DX, DY).
struct ExpectedPart {
    Rect Area;
    bool FromNew;
    int DX, DY;
};

struct SlideCase {
    const char* What;
    int Effect;
    int Width, Height;
    std::uint32_t At;  // virtual ms; the transition lasts 1000 ms
    std::vector<ExpectedPart> Parts;
};

class SlideGeometryAt : public ::testing::TestWithParam<SlideCase> {};

TEST_P(SlideGeometryAt, ShowsTheExpectedParts)
{
    const SlideCase& c = GetParam();
    const Bitmap32 oldPicture = MakeOldPicture(c.Width, c.Height);
    const Bitmap32 newPicture = MakeNewPicture(c.Width, c.Height);
    EffectRunOptions options;
    options.DurationMs = 1000;
    const EffectRun run = RunEffect(c.Effect, oldPicture, newPicture, options);
    const Bitmap32* frame = FrameAt(run, c.At);
    ASSERT_NE(frame, nullptr);
    for (const ExpectedPart& part : c.Parts) {
        std::string why;
        EXPECT_TRUE(ShowsPart(*frame, part.Area, part.FromNew ? newPicture : oldPicture, part.DX, part.DY, &why))
            << "area (" << part.Area.Left << ", " << part.Area.Top << ", " << part.Area.Right << ", "
            << part.Area.Bottom << ") " << why;
    }
}

const SlideCase kSlideCases[] = {
    {"SlideFromLeftHalfTime", 5, 64, 48, 500, {{{0, 0, 32, 48}, true, -32, 0}, {{32, 0, 64, 48}, false, 0, 0}}},
    {"SlideFromLeftStart", 5, 64, 48, 0, {{{0, 0, 64, 48}, false, 0, 0}}},
    {"SlideFromRightQuarterTime", 6, 64, 48, 250, {{{0, 0, 48, 48}, false, 0, 0}, {{48, 0, 64, 48}, true, 48, 0}}},
    {"SlideFromUpLeftHalfTime",
     1,
     64,
     48,
     500,
     {{{0, 0, 32, 24}, true, -32, -24}, {{32, 0, 64, 48}, false, 0, 0}, {{0, 24, 32, 48}, false, 0, 0}}},
    {"SlideFromBottomQuarterTime", 7, 64, 48, 250, {{{0, 0, 64, 36}, false, 0, 0}, {{0, 36, 64, 48}, true, 0, 36}}},
    // Odd width: the halves are 31 and 32 pixels wide and start 31 pixels out.
    {"DoorCloseOddWidth",
     9,
     63,
     10,
     400,
     {{{0, 0, 12, 10}, true, -19, 0}, {{12, 0, 50, 10}, false, 0, 0}, {{50, 0, 63, 10}, true, 19, 0}}},
    // Quarters of a 64 x 48 picture moving 32 and 24 pixels.
    {"CloseFromCornersHalfTime",
     11,
     64,
     48,
     500,
     {{{0, 0, 16, 12}, true, -16, -12},
      {{48, 0, 64, 12}, true, 16, -12},
      {{0, 36, 16, 48}, true, -16, 12},
      {{48, 36, 64, 48}, true, 16, 12},
      {{16, 12, 48, 36}, false, 0, 0}}},
    {"IrisCloseHalfTime",
     12,
     64,
     48,
     500,
     {{{0, 0, 16, 24}, true, -16, 0}, {{32, 0, 64, 12}, true, 0, -12}, {{48, 24, 64, 48}, true, 16, 0}}},
    {"BlindsSlideRightHalfTime",
     21,
     100,
     10,
     500,
     {{{0, 0, 5, 10}, true, -5, 0}, {{5, 0, 10, 10}, false, 0, 0}, {{90, 0, 95, 10}, true, -5, 0}}},
    {"VerticalTwoPartHalfTime",
     17,
     64,
     48,
     500,
     {{{0, 0, 32, 24}, true, 0, -24}, {{0, 24, 32, 48}, false, 0, 0}, {{32, 24, 64, 48}, true, 0, 24}}},
};

INSTANTIATE_TEST_SUITE_P(Slides, SlideGeometryAt, ::testing::ValuesIn(kSlideCases),
                         [](const auto& info) { return std::string(info.param.What); });

TEST(DoorOpen, OldHalvesMoveApartAndNeverEnterTheAccumulatedPicture)
{
    constexpr int W = 64, H = 20;
    const Bitmap32 oldPicture = MakeOldPicture(W, H);
    const Bitmap32 newPicture = MakeNewPicture(W, H);
    EffectRunOptions options;
    options.DurationMs = 1000;
    options.NoFinalFrame = true;
    options.OnPresent = [](int index, const Bitmap32&) {
        if (index == 500)
            TransitionAbort = true;
    };
    const EffectRun run = RunEffect(10, oldPicture, newPicture, options);
    // Half time: each old half has moved a quarter of the width outwards. The edges are
    // drawn after the halves and, stepping in fractions of a pixel, may lead the left half
    // by one column.
    const Bitmap32* frame = FrameAt(run, 500);
    ASSERT_NE(frame, nullptr);
    std::string why;
    EXPECT_TRUE(ShowsPart(*frame, {0, 0, 15, H}, oldPicture, -16, 0, &why)) << why;
    EXPECT_TRUE(ShowsPart(*frame, {48, 0, 64, H}, oldPicture, 16, 0));
    // Between them the two edges have uncovered the new picture in place.
    EXPECT_TRUE(ShowsPart(*frame, {17, 0, 47, H}, newPicture, 0, 0));
    // Stopped half way without the final frame: the accumulated picture holds only pixels
    // in their own place, new ones in the middle, never a moved old strip.
    EXPECT_EQ(run.Accumulated.Pixel(W / 2, 0), NewPixel(W / 2, 0));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const Color32 c = run.Accumulated.Pixel(x, y);
            ASSERT_TRUE(c == OldPixel(x, y) || c == NewPixel(x, y)) << x << ", " << y;
        }
}

TEST(SlideStrips, DoorCloseSplitsAnOddWidthIntoHalves)
{
    const auto strips = SlideStrips(9, 63, 10, 1000);
    ASSERT_EQ(strips.size(), 2u);
    EXPECT_EQ(strips[0].Strip, (Rect{0, 0, 31, 10}));
    EXPECT_EQ(strips[1].Strip, (Rect{31, 0, 63, 10}));
    EXPECT_EQ(strips[0].FromX, -31.0f);
    EXPECT_EQ(strips[1].FromX, 31.0f);
}

TEST(SlideStrips, CascadesArriveOneAfterAnother)
{
    struct Case {
        int Effect, Width, Height;
        std::vector<std::int32_t> Durations;
    };
    const Case cases[] = {
        // TD - H + j * (H div 10) for the ten columns.
        {14, 64, 48, {956, 960, 964, 968, 972, 976, 980, 984, 988, 992}},
        // TD - W + j * (W div 10) for the ten rows.
        {16, 64, 48, {942, 948, 954, 960, 966, 972, 978, 984, 990, 996}},
        // Two parts per row, each pass the same durations.
        {19, 64, 48, {942, 948, 954, 960, 966, 972, 978, 984, 990, 996,
                      942, 948, 954, 960, 966, 972, 978, 984, 990, 996}},
        {20, 64, 48, {956, 960, 964, 968, 972, 976, 980, 984, 988, 992,
                      956, 960, 964, 968, 972, 976, 980, 984, 988, 992}},
    };
    for (const Case& c : cases) {
        const auto strips = SlideStrips(c.Effect, c.Width, c.Height, 1000);
        ASSERT_EQ(strips.size(), c.Durations.size()) << c.Effect;
        for (std::size_t i = 0; i < strips.size(); ++i)
            EXPECT_EQ(strips[i].Duration, c.Durations[i]) << "effect " << c.Effect << " strip " << i;
    }
}

TEST(SlideStrips, StartOffsetsRoundHalvesToEven)
{
    // 0.75 * 62 = 46.5: the start offsets of Sliding Columns are nearest(46.5 (j - 1) - 62 j).
    const auto strips = SlideStrips(16, 62, 40, 1000);
    ASSERT_EQ(strips.size(), 10u);
    EXPECT_EQ(strips[0].FromX, -62.0f);
    EXPECT_EQ(strips[1].FromX, -78.0f);   // -77.5
    EXPECT_EQ(strips[3].FromX, -108.0f);  // -108.5
    // Sliding Columns From Sides: the left parts end where the right parts begin.
    const auto sides = SlideStrips(19, 62, 40, 1000);
    ASSERT_EQ(sides.size(), 20u);
    EXPECT_EQ(sides[0].Strip.Right, 62);
    EXPECT_EQ(sides[1].Strip.Right, 56);  // nearest(55.8)
    EXPECT_EQ(sides[4].Strip.Right, 37);  // nearest(37.2)
    EXPECT_EQ(sides[10].Strip.Left, 6);   // nearest(6.2)
    // Sliding Columns From Up & Bottom: the lower parts begin a row above the meeting point.
    const auto columns = SlideStrips(20, 40, 62, 1000);
    EXPECT_EQ(columns[10].Strip.Top, 5);  // nearest(6.2) - 1
    EXPECT_EQ(columns[10].Strip.Left, 36);
    EXPECT_EQ(columns[10].Strip.Right, 40);
}

TEST(SlideStrips, StripWithNoTimeLeftIsInPlaceAtOnce)
{
    // A 40 ms transition on a 48-pixel-high picture: Falling Columns' first two columns get
    // 40 - 48 + 4 = -4 and 0 ms.
    constexpr int W = 60, H = 48;
    const auto strips = SlideStrips(14, W, H, 40);
    ASSERT_EQ(strips[0].Duration, -4);
    ASSERT_EQ(strips[1].Duration, 0);
    const Bitmap32 oldPicture = MakeOldPicture(W, H);
    const Bitmap32 newPicture = MakeNewPicture(W, H);
    EffectRunOptions options;
    options.DurationMs = 40;
    const EffectRun run = RunEffect(14, oldPicture, newPicture, options);
    ASSERT_FALSE(run.Frames.empty());
    const Bitmap32& first = run.Frames.front().Picture;
    EXPECT_EQ(run.Frames.front().Time, 0u);
    EXPECT_TRUE(ShowsPart(first, {0, 0, 12, H}, newPicture, 0, 0));
    // The third column (4 ms) starts its fall far above the picture.
    EXPECT_TRUE(ShowsPart(first, {12, 0, 18, H}, oldPicture, 0, 0));
}

TEST(SlideStrips, OnlySlideNumbersHaveStrips)
{
    EXPECT_TRUE(SlideStrips(0, 10, 10, 100).empty());
    EXPECT_TRUE(SlideStrips(23, 10, 10, 100).empty());
    for (int n = 1; n <= 22; ++n)
        EXPECT_FALSE(SlideStrips(n, 10, 10, 100).empty()) << n;
}

}  // namespace
}  // namespace lumivane

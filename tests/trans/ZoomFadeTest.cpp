// Zooms, the two whole-picture fades and the fade unfolds: rectangles at half time, the
// pacing of the fades, the opacity of each fade frame and the gradient of the band.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "trans/EffectHarness.h"
#include "trans/EffectRounding.h"
#include "trans/FadeSchedule.h"
#include "trans/RevealCheck.h"

namespace lumivane {
namespace {

using namespace harness;

// ---- Zooms -------------------------------------------------------------------------------

struct ZoomCase {
    int Effect;
    std::uint32_t Time;          // duration 1000 ms, picture 64 x 48
    std::vector<Rect> NewAreas;  // where the (stretched) new picture shows
};

void PrintTo(const ZoomCase& c, std::ostream* out) { *out << "effect " << c.Effect << " at " << c.Time; }

class ZoomAtTime : public ::testing::TestWithParam<ZoomCase> {};

TEST_P(ZoomAtTime, DrawsTheNewPictureInItsRectangleOverTheOldOne)
{
    const ZoomCase& c = GetParam();
    EffectRunOptions options;
    options.DurationMs = 1000;
    const EffectRun run = RunEffect(c.Effect, MakeOldPicture(64, 48), MakeNewPicture(64, 48), options);
    const Bitmap32* frame = FrameAt(run, c.Time);
    ASSERT_NE(frame, nullptr);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            const PixelSource source = SourceOf(frame->Pixel(x, y));
            if (InAny(c.NewAreas, x, y))
                ASSERT_EQ(source.From, Origin::New) << x << ", " << y;
            else
                ASSERT_EQ(source, (PixelSource{Origin::Old, x, y})) << x << ", " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ZoomAtTime,
    ::testing::Values(ZoomCase{103, 500, {{16, 12, 48, 36}}},                   // Zoom In: half size, centred
                      ZoomCase{104, 500, {{0, 0, 32, 24}}},                     // From Up Left
                      ZoomCase{107, 500, {{32, 24, 64, 48}}},                   // From Bottom Right
                      ZoomCase{108, 250, {{0, 0, 16, 48}}},                     // From Left
                      ZoomCase{111, 250, {{0, 36, 64, 48}}},                    // From Bottom
                      ZoomCase{112, 500, {{0, 0, 16, 48}, {48, 0, 64, 48}}},    // Door Close Horizontal
                      ZoomCase{113, 500, {{0, 0, 64, 12}, {0, 36, 64, 48}}},    // Door Close Vertical
                      ZoomCase{114, 500, {{8, 6, 24, 18}, {40, 6, 56, 18}, {8, 30, 24, 42}, {40, 30, 56, 42}}}));

TEST(ZoomTest, ZoomInAtHalfTimeIsTheWholePictureAtHalfSize)
{
    EffectRunOptions options;
    options.DurationMs = 1000;
    const EffectRun run = RunEffect(103, MakeOldPicture(64, 48), MakeNewPicture(64, 48), options);
    const Bitmap32* frame = FrameAt(run, 500);
    ASSERT_NE(frame, nullptr);
    for (int j = 0; j < 24; ++j) {
        for (int i = 0; i < 32; ++i) {
            const PixelSource source = SourceOf(frame->Pixel(16 + i, 12 + j));
            ASSERT_EQ(source.From, Origin::New);
            ASSERT_LE(std::abs(source.X - 2 * i), 1) << i << ", " << j;
            ASSERT_LE(std::abs(source.Y - 2 * j), 1) << i << ", " << j;
        }
    }
}

// ---- Fade pacing -------------------------------------------------------------------------

TEST(FadeScheduleTest, StepAndDelayFitTheDuration)
{
    struct Case {
        std::int32_t Duration;
        double Step;
        int Delay;
    };
    const Case cases[] = {
        {500, std::pow(1.1, 18), 10},           // grows until a frame lasts 10 ms
        {1000, std::pow(1.1, 10), 10},          // the effect preview
        {4000, 1.21, 18},                       // the default speed
        {15000, 1.21 / std::pow(1.1, 11), 24},  // shrinks until a frame lasts 25 ms at most
    };
    for (const Case& c : cases) {
        const FadeSchedule s = ComputeFadeSchedule(c.Duration);
        EXPECT_NEAR(s.Step, c.Step, 1e-9) << c.Duration;
        EXPECT_EQ(s.DelayMs, c.Delay) << c.Duration;
    }
}

TEST(FadeScheduleTest, DurationsOutsideTheSpeedTableStillEnd)
{
    for (std::int32_t duration : {0, -5, 1, 100000000}) {
        const FadeSchedule s = ComputeFadeSchedule(duration);
        EXPECT_GT(s.Step, 0) << duration;
        EXPECT_GE(s.DelayMs, 10) << duration;
        EXPECT_LE(s.DelayMs, 25) << duration;
    }
}

// The levels of the fade frames, as the effect adds them up.
std::vector<double> FadeLevels(std::int32_t duration)
{
    const FadeSchedule s = ComputeFadeSchedule(duration);
    std::vector<double> levels;
    for (double level = 1.0; level < 255; level += s.Step)
        levels.push_back(level);
    return levels;
}

// (x, y, 255) over (x, y, 0) at opacity a keeps x and y and has blue = a.
TEST(CrossfadeTest, EachFrameBlendsTheNewPictureAtTheNextLevel)
{
    EffectRunOptions options;
    options.DurationMs = 4000;
    const EffectRun run = RunEffect(115, MakeOldPicture(8, 6), MakeNewPicture(8, 6), options);
    const std::vector<double> levels = FadeLevels(4000);
    ASSERT_EQ(run.Frames.size(), levels.size() + 1);  // and the engine's final frame
    for (std::size_t k = 0; k < levels.size(); ++k) {
        EXPECT_EQ(run.Frames[k].Time, 18 * k);
        const Bitmap32& frame = run.Frames[k].Picture;
        const std::uint32_t opacity = static_cast<std::uint32_t>(Nearest(levels[k]));
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(frame.Pixel(x, y), Argb(255, x, y, opacity)) << "frame " << k << " at " << x << ", " << y;
    }
}

TEST(FadeToBlackTest, FadesTheOldPictureOutThenTheNewOneInThroughBlack)
{
    EffectRunOptions options;
    options.DurationMs = 15000;
    const EffectRun run = RunEffect(116, MakeOldPicture(8, 6), MakeNewPicture(8, 6), options);
    const std::vector<double> levels = FadeLevels(15000);
    ASSERT_EQ(run.Frames.size(), levels.size() + 1);
    bool sawBlack = false;
    for (std::size_t k = 0; k < levels.size(); ++k) {
        const Bitmap32& frame = run.Frames[k].Picture;
        const double level = levels[k];
        // Old (x, y, 0) towards black: red and green scale by the opacity, blue stays 0;
        // new (x, y, 255) from black: blue is the opacity.
        const bool secondHalf = level >= 127;
        const int opacity = secondHalf ? std::min((Nearest(level) - 127) * 2, 255) : 255 - Nearest(level * 2);
        if (secondHalf && opacity == 0)
            sawBlack = true;
        auto scale = [&](int v) { return static_cast<std::uint32_t>((v * opacity + 127) / 255); };
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 8; ++x) {
                const Color32 want = secondHalf ? Argb(255, scale(x), scale(y), opacity)
                                                : Argb(255, scale(x), scale(y), 0);
                ASSERT_EQ(frame.Pixel(x, y), want) << "frame " << k << " level " << level;
            }
        }
    }
    EXPECT_TRUE(sawBlack) << "no frame at level 127";
    EXPECT_EQ(run.LastFrame, MakeNewPicture(8, 6));
}

// ---- Fade unfolds ------------------------------------------------------------------------

// Ceil(k * 255 / 9): the band of 10 pixels, from opaque at k = 9 to clear at k = 0.
std::uint32_t BandAlpha(int k) { return static_cast<std::uint32_t>((k * 255 + 8) / 9); }

TEST(FadeUnfoldTest, FromLeftShowsNewThenTheBandThenOld)
{
    // W = 100: Cw = 10. At half time the edge is at 50 and the band covers [50, 60).
    EffectRunOptions options;
    options.DurationMs = 1000;
    const EffectRun run = RunEffect(117, MakeOldPicture(100, 20), MakeNewPicture(100, 20), options);
    const Bitmap32* frame = FrameAt(run, 500);
    ASSERT_NE(frame, nullptr);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 100; ++x) {
            Color32 want = x < 50 ? NewPixel(x, y) : OldPixel(x, y);
            if (x >= 50 && x < 60)
                want = Argb(255, x, y, BandAlpha(9 - (x - 50)));  // opaque against the edge
            ASSERT_EQ(frame->Pixel(x, y), want) << x << ", " << y;
        }
    }
}

TEST(FadeUnfoldTest, FromBottomHasItsBandAboveTheEdge)
{
    // H = 100: Ch = 10. At half time the edge is at 55 and the band covers [45, 55).
    EffectRunOptions options;
    options.DurationMs = 1000;
    const EffectRun run = RunEffect(120, MakeOldPicture(20, 100), MakeNewPicture(20, 100), options);
    const Bitmap32* frame = FrameAt(run, 500);
    ASSERT_NE(frame, nullptr);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 20; ++x) {
            Color32 want = y >= 55 ? NewPixel(x, y) : OldPixel(x, y);
            if (y >= 45 && y < 55)
                want = Argb(255, x, y, BandAlpha(y - 45));
            ASSERT_EQ(frame->Pixel(x, y), want) << x << ", " << y;
        }
    }
}

}  // namespace
}  // namespace lumivane

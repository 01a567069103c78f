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

// The second half (or the right and bottom quarters) of an odd size is the larger one; it
// still ends at the far edge, so the effect's own frames cover the whole picture.
TEST(ZoomTest, HalvesAndQuartersReachTheFarEdgeAtOddSizes)
{
    for (const int effect : {112, 113, 114}) {
        for (const Size size : {Size{119, 95}, Size{7, 5}, Size{64, 48}}) {
            SCOPED_TRACE(testing::Message() << "effect " << effect << " at " << size.Width << "x" << size.Height);
            const Bitmap32 newPicture = MakeNewPicture(size.Width, size.Height);
            EffectRunOptions options;
            options.DurationMs = 1000;
            options.NoFinalFrame = true;
            const EffectRun run = RunEffect(effect, MakeOldPicture(size.Width, size.Height), newPicture, options);
            EXPECT_EQ(run.LastFrame, newPicture);
            if (effect == 114)
                continue;
            // The closing doors' second half grows from the far edge and stays against it.
            const Bitmap32* halfWay = FrameAt(run, 500);
            ASSERT_NE(halfWay, nullptr);
            if (effect == 112) {
                for (int y = 0; y < size.Height; ++y)
                    EXPECT_EQ(SourceOf(halfWay->Pixel(size.Width - 1, y)).From, Origin::New) << "row " << y;
            } else {
                for (int x = 0; x < size.Width; ++x)
                    EXPECT_EQ(SourceOf(halfWay->Pixel(x, size.Height - 1)).From, Origin::New) << "column " << x;
            }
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

// Runs a fade whose every frame costs `cost` ms of virtual time to show (drawing and
// painting on a busy machine).
EffectRun RunFadeWithFrameCost(int effect, std::int32_t duration, std::uint32_t cost)
{
    EffectRunOptions options;
    options.DurationMs = duration;
    options.OnPresent = [cost](int, const Bitmap32&) { SleepMs(cost); };
    return RunEffect(effect, MakeOldPicture(8, 6), MakeNewPicture(8, 6), options);
}

// The index of the schedule's level that a Crossfade frame shows: over (0, 0, 0) the new
// pixel (0, 0, 255) at opacity a has blue = a.
int LevelShown(const Bitmap32& frame, const std::vector<double>& levels)
{
    const int opacity = static_cast<int>(BlueOf(frame.Pixel(0, 0)));
    for (std::size_t i = 0; i < levels.size(); ++i)
        if (Nearest(levels[i]) == opacity)
            return static_cast<int>(i);
    return -1;
}

// Frames that are ready within their step keep the schedule exactly: every level, each
// shown at its time.
TEST(FadePacingTest, FramesOnTimeShowEveryLevelAtItsTime)
{
    const std::vector<double> levels = FadeLevels(4000);
    const std::uint32_t delay = 18;
    for (const std::uint32_t cost : {0u, 10u, 17u}) {
        SCOPED_TRACE(testing::Message() << "frames costing " << cost << " ms");
        const EffectRun run = RunFadeWithFrameCost(115, 4000, cost);
        ASSERT_EQ(run.Frames.size(), levels.size() + 1);  // and the engine's final frame
        for (std::size_t k = 0; k < levels.size(); ++k) {
            EXPECT_EQ(LevelShown(run.Frames[k].Picture, levels), static_cast<int>(k));
            EXPECT_EQ(run.Frames[k].Time, delay * k + cost);
        }
        EXPECT_EQ(run.Frames.back().Time, delay * levels.size() + cost);
    }
}

// Frames that take longer than a step skip the levels whose time has passed: each frame
// shows the level due when it was begun, and the fade ends when the schedule does (about
// the duration), not later by what the frames cost.
TEST(FadePacingTest, LateFramesSkipLevelsAndEndOnTime)
{
    const std::vector<double> levels = FadeLevels(4000);
    const std::uint32_t delay = 18;
    const std::uint32_t scheduleEnd = delay * static_cast<std::uint32_t>(levels.size());  // 3780 ms
    for (const int effect : {115, 116}) {
        for (const std::uint32_t cost : {19u, 30u, 45u, 100u}) {
            SCOPED_TRACE(testing::Message() << "effect " << effect << ", frames costing " << cost << " ms");
            const EffectRun run = RunFadeWithFrameCost(effect, 4000, cost);
            ASSERT_GE(run.Frames.size(), 2u);
            EXPECT_LT(run.Frames.size(), levels.size() + 1);
            // The engine's final frame is begun once the schedule is over, within a frame.
            const std::uint32_t finalBegun = run.Frames.back().Time - cost;
            EXPECT_GE(finalBegun, scheduleEnd);
            EXPECT_LT(finalBegun, scheduleEnd + cost);
            if (effect != 115)
                continue;
            int previous = -1;
            for (std::size_t k = 0; k + 1 < run.Frames.size(); ++k) {
                const std::uint32_t begun = run.Frames[k].Time - cost;
                const int level = LevelShown(run.Frames[k].Picture, levels);
                ASSERT_GT(level, previous) << "frame " << k;
                EXPECT_LE(delay * level, begun) << "frame " << k << " is ahead of its time";
                EXPECT_GT(delay * (level + 1), begun) << "frame " << k << " is behind its time";
                previous = level;
            }
        }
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

// The unfold, line, sweep and line-drop effects: where the new picture is uncovered at
// chosen moments, the moving edge and bar on their own, and the stretched line.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/Clock.h"
#include "trans/EffectHarness.h"
#include "trans/RevealCheck.h"
#include "trans/SmoothFold.h"
#include "trans/UnfoldBars.h"

namespace lumivane {
namespace {

using namespace harness;

// ---- The moving edge ---------------------------------------------------------------------

class SmoothFoldTest : public ::testing::Test {
protected:
    VirtualTime m_time;
    void At(std::uint32_t ms) { m_time.Clock().Set(ms); }
};

TEST_F(SmoothFoldTest, ReportsTheBandSweptSinceTheLastStep)
{
    TSmoothFold edge;
    edge.Init(0, 0, 1000, 100, 0, 0, 60, 100, 60, false);
    At(300);
    EXPECT_TRUE(edge.Step());
    EXPECT_EQ(edge.DstRect, (Rect{0, 0, 30, 60}));
    EXPECT_EQ(edge.SrcRect, edge.DstRect);
    At(500);
    EXPECT_TRUE(edge.Step());
    EXPECT_EQ(edge.DstRect, (Rect{30, 0, 50, 60}));
    At(1000);
    EXPECT_FALSE(edge.Step());
    EXPECT_EQ(edge.DstRect, (Rect{50, 0, 100, 60}));
}

TEST_F(SmoothFoldTest, WholeEdgeReportsEverythingFromItsStart)
{
    TSmoothFold edge;
    edge.Init(100, 60, 1000, 0, 0, 0, 0, 100, 60, true);
    At(250);
    edge.Step();
    At(500);
    edge.Step();
    EXPECT_EQ(edge.DstRect, (Rect{50, 30, 100, 60}));
}

TEST_F(SmoothFoldTest, RoundsHalvesToEven)
{
    TSmoothFold edge;
    edge.Init(0, 0, 10, 5, 0, 0, 1, 5, 1, false);
    At(5);
    edge.Step();  // X = 2.5
    EXPECT_EQ(edge.DstRect, (Rect{0, 0, 2, 1}));
    At(7);
    edge.Step();  // X = 3.5
    EXPECT_EQ(edge.DstRect, (Rect{2, 0, 4, 1}));
}

TEST_F(SmoothFoldTest, EdgeOutsideThePictureDrawsNothingUntilItEnters)
{
    TSmoothFold edge;
    edge.Init(-50, 0, 1000, 50, 0, 0, 10, 40, 10, false);
    At(200);  // X = -30
    EXPECT_TRUE(edge.Step());
    EXPECT_TRUE(edge.DstRect.IsZero());
    EXPECT_TRUE(edge.SrcRect.IsZero());
    At(600);  // X = 10, coming from -30: the band is clamped to the picture
    edge.Step();
    EXPECT_EQ(edge.DstRect, (Rect{0, 0, 10, 10}));
}

TEST_F(SmoothFoldTest, NoDurationMeansFinalPositionAtOnce)
{
    for (int duration : {0, -20}) {
        At(100);
        TSmoothFold edge;
        edge.Init(0, 0, duration, 100, 0, 0, 60, 100, 60, false);
        EXPECT_FALSE(edge.Step());
        EXPECT_EQ(edge.DstRect, (Rect{0, 0, 100, 60})) << duration;
    }
}

TEST_F(SmoothFoldTest, SurvivesTheClockWrapping)
{
    At(0xFFFFFF00u);
    TSmoothFold edge;
    edge.Init(0, 0, 1000, 100, 0, 0, 60, 100, 60, false);
    At(0xFFFFFF00u + 500);  // wraps past zero
    EXPECT_TRUE(edge.Step());
    EXPECT_EQ(edge.DstRect, (Rect{0, 0, 50, 60}));
}

// ---- The frame-counted bar ---------------------------------------------------------------

TEST(TFoldTest, StepsByAFixedAmountAndKeepsItsLastRectangle)
{
    TFold bar;
    bar.Init(0, 0, 2, 10, 3, 4, 0, 10, 10);
    EXPECT_TRUE(bar.Step());
    EXPECT_EQ(bar.DstRect, (Rect{0, 0, 2, 10}));
    EXPECT_TRUE(bar.Step());
    EXPECT_EQ(bar.DstRect, (Rect{4, 0, 6, 10}));
    EXPECT_FALSE(bar.Step());
    EXPECT_EQ(bar.DstRect, (Rect{8, 0, 10, 10}));
    EXPECT_FALSE(bar.Step());
    EXPECT_EQ(bar.DstRect, (Rect{8, 0, 10, 10}));
}

TEST(TFoldTest, NegativeSizeExtendsLeftAndOutsideBarsAreEmpty)
{
    TFold bar;
    bar.Init(10, 0, -2, 10, 1, 0, 0, 10, 10);
    bar.Step();
    EXPECT_EQ(bar.DstRect, (Rect{8, 0, 10, 10}));
    TFold outside;
    outside.Init(-5, 0, 2, 10, 1, 0, 0, 10, 10);
    outside.Step();
    EXPECT_TRUE(outside.DstRect.IsZero());
    EXPECT_TRUE(outside.SrcRect.IsZero());
}

// ---- Whole effects at chosen moments -----------------------------------------------------

struct RevealCase {
    int Effect;
    int Width, Height;
    std::uint32_t Time;         // virtual ms of the frame checked (duration 1000 ms)
    std::vector<Rect> NewAreas; // where the new picture shows; the old one elsewhere
};

void PrintTo(const RevealCase& c, std::ostream* out) { *out << "effect " << c.Effect << " at " << c.Time; }

class UnfoldAtTime : public ::testing::TestWithParam<RevealCase> {};

TEST_P(UnfoldAtTime, ShowsTheNewPictureWhereTheTableSays)
{
    const RevealCase& c = GetParam();
    EffectRunOptions options;
    options.DurationMs = 1000;
    const EffectRun run = RunEffect(c.Effect, MakeOldPicture(c.Width, c.Height), MakeNewPicture(c.Width, c.Height),
                                    options);
    const Bitmap32* frame = FrameAt(run, c.Time);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(ShowsNewWhere(*frame, [&](int x, int y) { return InAny(c.NewAreas, x, y); }));
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnfoldAtTime,
    ::testing::Values(
        // Single edges at half time: W = 100, H = 60.
        RevealCase{23, 100, 60, 500, {{0, 0, 50, 60}}},   // Unfold From Left
        RevealCase{24, 100, 60, 500, {{50, 0, 100, 60}}}, // Unfold From Right
        RevealCase{25, 100, 60, 500, {{0, 0, 100, 30}}},  // Unfold From Up
        RevealCase{26, 100, 60, 500, {{0, 30, 100, 60}}}, // Unfold From Bottom
        RevealCase{27, 100, 60, 500, {{0, 0, 50, 30}}},   // Unfold From Up Left
        RevealCase{29, 100, 60, 500, {{50, 30, 100, 60}}},// Unfold From Bottom Right
        RevealCase{31, 100, 60, 500, {{0, 0, 25, 60}, {75, 0, 100, 60}}},  // Both Sides
        RevealCase{32, 100, 60, 500, {{25, 0, 75, 60}}},                   // Middle To Sides
        // All corners grow four rectangles towards the middle.
        RevealCase{33, 100, 60, 500, {{0, 0, 25, 15}, {0, 45, 25, 60}, {75, 0, 100, 15}, {75, 45, 100, 60}}},
        RevealCase{34, 100, 60, 500, {{0, 0, 25, 30}, {75, 30, 100, 60}, {50, 0, 100, 15}, {0, 45, 50, 60}}},  // Iris
        RevealCase{39, 100, 60, 500, {{0, 0, 50, 30}, {50, 30, 100, 60}}},  // Vertical Two Part Unfold
        RevealCase{40, 100, 60, 500, {{0, 0, 50, 30}, {50, 30, 100, 60}}},  // Horizontal Two Part Unfold
        // Horizontal Lines From Left, H = 64 (lines 2 rows high): at half time the odd
        // lines (half the duration) are done and the even ones (from -W) just reach x = 0.
        RevealCase{47,
                   100,
                   64,
                   500,
                   [] {
                       std::vector<Rect> lines;
                       for (int y = 0; y < 64; y += 4)
                           lines.push_back({0, y, 100, y + 2});
                       return lines;
                   }()},
        // Sweep From Left: column 1 (100 ms) is done, column 2 comes up from 2H and is
        // halfway up, column 3 starts 2H above and has not entered yet.
        RevealCase{61, 100, 60, 150, {{0, 0, 10, 60}, {10, 30, 20, 60}}}));

// On a display, edges follow the clock and draw a frame only when the display shows one,
// and still end on time; bars move a step a frame, so they keep their own pauses.
TEST(UnfoldPacingTest, EdgesDrawOneFramePerDisplayFrameAndBarsKeepTheirPauses)
{
    EffectRunOptions options;
    options.DurationMs = 1000;
    options.KeepPictures = false;
    options.FramePeriodUs = 16667;  // 60 Hz
    const EffectRun edges = RunEffect(23, MakeOldPicture(100, 60), MakeNewPicture(100, 60), options);
    ASSERT_FALSE(edges.Frames.empty());
    EXPECT_GE(edges.Frames.size(), 55u);
    EXPECT_LE(edges.Frames.size(), 62u);
    std::uint32_t shortestGap = 1000;
    for (std::size_t i = 1; i < edges.Frames.size(); ++i)
        shortestGap = std::min(shortestGap, edges.Frames[i].Time - edges.Frames[i - 1].Time);
    EXPECT_GE(shortestGap, 16u);
    EXPECT_GE(edges.Frames.back().Time, 980u);
    EXPECT_TRUE(ShowsNewWhere(edges.LastFrame, [](int, int) { return true; }));

    const EffectRun bars = RunEffect(43, MakeOldPicture(40, 20), MakeNewPicture(40, 20), options);
    ASSERT_GE(bars.Frames.size(), 2u);
    EXPECT_EQ(bars.Frames[1].Time - bars.Frames[0].Time, 100u);
}

TEST(UnfoldBarsTest, VerticalLinesFromSidesInterlaceStripesFromBothSides)
{
    // W = 40: Q = 10 frames 100 ms apart, stripes 2 wide every 4 columns.
    EffectRunOptions options;
    options.DurationMs = 1000;
    const EffectRun run = RunEffect(43, MakeOldPicture(40, 20), MakeNewPicture(40, 20), options);
    ASSERT_GE(run.Frames.size(), 5u);
    EXPECT_EQ(run.Frames[1].Time - run.Frames[0].Time, 100u);
    const Bitmap32& fifth = run.Frames[4].Picture;
    EXPECT_TRUE(ShowsNewWhere(fifth, [](int x, int) {
        const bool fromLeft = x < 20 && x % 4 < 2;
        const bool fromRight = x >= 22 && x % 4 >= 2;
        return fromLeft || fromRight;
    }));
}

// ---- Line drops ----------------------------------------------------------------------

struct LineDropCase {
    int Effect;
    bool Vertical;       // the line is a column
    bool RealBefore;     // the real new picture lies before the edge (left or above)
};

class LineDropAtHalfTime : public ::testing::TestWithParam<LineDropCase> {};

TEST_P(LineDropAtHalfTime, ShowsTheRealPictureBehindAndTheStretchedLineAhead)
{
    const LineDropCase& c = GetParam();
    EffectRunOptions options;
    options.DurationMs = 1000;
    const EffectRun run = RunEffect(c.Effect, MakeOldPicture(100, 60), MakeNewPicture(100, 60), options);
    const Bitmap32* frame = FrameAt(run, 500);
    ASSERT_NE(frame, nullptr);
    const int edge = c.Vertical ? 50 : 30;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 100; ++x) {
            const int along = c.Vertical ? x : y;
            const bool real = c.RealBefore ? along < edge : along >= edge;
            const Color32 want = real ? NewPixel(x, y) : c.Vertical ? NewPixel(edge, y) : NewPixel(x, edge);
            ASSERT_EQ(frame->Pixel(x, y), want) << "at " << x << ", " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LineDropAtHalfTime,
                         ::testing::Values(LineDropCase{65, true, true}, LineDropCase{66, true, false},
                                           LineDropCase{67, false, true}, LineDropCase{68, false, false}));

}  // namespace
}  // namespace lumivane

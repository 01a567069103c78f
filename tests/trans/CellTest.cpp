// The random cell effects (96..100) and the spiral sweeps (101, 102), on pictures whose
// pixels tell where they came from.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <vector>

#include "trans/EffectHarness.h"
#include "trans/ShapeFill.h"

namespace lumivane {
namespace {

using namespace harness;

// Follows a run frame by frame and reports, for each presented frame, which pixels turned
// from the old picture to the new one (any other change fails the test).
class ChangeTracker {
public:
    ChangeTracker(int width, int height) : m_width(width), m_height(height), m_new(width * height, false) {}

    // The pixels that became new in `frame`, as a mask.
    SpanMask Added(const Bitmap32& frame)
    {
        SpanMask added(m_width, m_height);
        for (int y = 0; y < m_height; ++y) {
            for (int x = 0; x < m_width; ++x) {
                const Color32 c = frame.Pixel(x, y);
                const bool isNew = c == NewPixel(x, y);
                EXPECT_TRUE(isNew || c == OldPixel(x, y)) << "foreign pixel at " << x << "," << y;
                EXPECT_FALSE(m_new[y * m_width + x] && !isNew) << "new pixel went back at " << x << "," << y;
                if (isNew && !m_new[y * m_width + x])
                    added.AddRect({x, y, x + 1, y + 1});
                m_new[y * m_width + x] = isNew;
            }
        }
        return added;
    }
    bool IsNew(int x, int y) const { return m_new[y * m_width + x]; }
    int NewCount() const { return static_cast<int>(std::count(m_new.begin(), m_new.end(), true)); }

private:
    int m_width;
    int m_height;
    std::vector<bool> m_new;
};

struct TrackedRun {
    EffectRun Run;
    std::vector<SpanMask> Added;  // per effect frame (the engine's final frame excluded)
    std::vector<std::uint32_t> Times;
    int NewBeforeFinalFrame = 0;
};

TrackedRun Track(int effect, int width, int height, std::int32_t duration = 1000,
                 std::function<void(int index)> onPresent = {})
{
    TrackedRun tracked;
    ChangeTracker tracker(width, height);
    std::vector<SpanMask> added;
    std::vector<int> newCounts;
    EffectRunOptions options;
    options.DurationMs = duration;
    options.KeepPictures = false;
    options.OnPresent = [&](int index, const Bitmap32& frame) {
        added.push_back(tracker.Added(frame));
        newCounts.push_back(tracker.NewCount());
        if (onPresent)
            onPresent(index);
    };
    tracked.Run = RunEffect(effect, MakeOldPicture(width, height), MakeNewPicture(width, height), options);
    if (!added.empty()) {
        added.pop_back();
        newCounts.pop_back();
    }
    tracked.Added = std::move(added);
    for (std::size_t i = 0; i < tracked.Added.size(); ++i)
        tracked.Times.push_back(tracked.Run.Frames[i].Time);
    tracked.NewBeforeFinalFrame = newCounts.empty() ? 0 : newCounts.back();
    return tracked;
}

struct BandCase {
    int Effect;
    int Width;
    int Height;
    int Bands;
    bool Vertical;
};

class RandomLines : public ::testing::TestWithParam<BandCase> {};

TEST_P(RandomLines, DrawEveryBandOnceInARandomOrder)
{
    const BandCase& c = GetParam();
    TrackedRun tracked = Track(c.Effect, c.Width, c.Height);
    ASSERT_EQ(static_cast<int>(tracked.Added.size()), c.Bands);
    const int along = c.Vertical ? c.Width : c.Height;
    const int across = c.Vertical ? c.Height : c.Width;
    std::vector<int> order;
    for (SpanMask& added : tracked.Added) {
        const Rect band = added.Bounds();
        // One whole band: full length across, along / bands wide.
        ASSERT_EQ(added.PixelCount(), static_cast<std::int64_t>(band.Width()) * band.Height());
        const int first = c.Vertical ? band.Left : band.Top;
        const int size = c.Vertical ? band.Width() : band.Height();
        EXPECT_EQ(c.Vertical ? band.Height() : band.Width(), across);
        EXPECT_EQ(size, along / c.Bands);
        EXPECT_EQ(first % size, 0);
        order.push_back(first / size);
    }
    EXPECT_EQ(std::set<int>(order.begin(), order.end()).size(), static_cast<std::size_t>(c.Bands));
    EXPECT_FALSE(std::is_sorted(order.begin(), order.end()));
    EXPECT_EQ(tracked.NewBeforeFinalFrame, c.Width * c.Height);
}

INSTANTIATE_TEST_SUITE_P(Cells, RandomLines,
                         ::testing::Values(BandCase{97, 1024, 32, 256, true},  // 256 bands of 4 pixels
                                           BandCase{96, 64, 48, 24, false}),
                         [](const auto& info) { return std::to_string(info.param.Effect); });

struct CellCase {
    int Effect;
    int Frames;  // ceil((h + 1)^2 / count)
};

class RandomCellFrames : public ::testing::TestWithParam<CellCase> {};

TEST_P(RandomCellFrames, TakeCountCellsPerFrameAndCoverThePicture)
{
    // 64 x 48: effect 98 has h = 12 (169 cells, 12 a frame), 99 h = 6 (49 cells, 4 a frame),
    // 100 h = 10 (121 cells, one a frame).
    const TrackedRun tracked = Track(GetParam().Effect, 64, 48);
    EXPECT_EQ(static_cast<int>(tracked.Added.size()), GetParam().Frames);
    EXPECT_EQ(tracked.NewBeforeFinalFrame, 64 * 48);
}

INSTANTIATE_TEST_SUITE_P(Cells, RandomCellFrames,
                         ::testing::Values(CellCase{98, 15}, CellCase{99, 13}, CellCase{100, 121}),
                         [](const auto& info) { return std::to_string(info.param.Effect); });

TEST(RandomRectangles, EachFrameAddsWholeGridCells)
{
    // h = 12: cell (c, r) is (64 c div 12, 48 r div 12, 64 (c + 1) div 12, 48 (r + 1) div 12).
    TrackedRun tracked = Track(98, 64, 48);
    for (SpanMask& added : tracked.Added) {
        for (int y = added.RowBegin(); y < added.RowEnd(); ++y) {
            for (const Span& span : added.Row(y)) {
                // Runs start and end on column boundaries of the grid.
                bool leftOnGrid = false, rightOnGrid = false;
                for (int c = 0; c <= 12; ++c) {
                    leftOnGrid |= span.Left == 64 * c / 12;
                    rightOnGrid |= span.Right == 64 * c / 12;
                }
                EXPECT_TRUE(leftOnGrid && rightOnGrid) << span.Left << ".." << span.Right << " row " << y;
            }
        }
    }
}

TEST(RandomLargeEllipses, EachFrameUncoversOneTwoByTwoCellEllipse)
{
    constexpr int W = 60, H = 50;
    TrackedRun tracked = Track(100, W, H);
    ASSERT_EQ(tracked.Added.size(), 121u);
    std::set<std::pair<int, int>> used;
    for (SpanMask& added : tracked.Added) {
        if (added.IsEmpty())
            continue;  // wholly covered by earlier ellipses
        // Which grid point's ellipse holds everything this frame added?
        int matches = 0;
        for (int r = 0; r <= 10 && matches == 0; ++r) {
            for (int c = 0; c <= 10; ++c) {
                SpanMask ellipse(W, H);
                ellipse.AddEllipse({W * (c - 1) / 10, H * (r - 1) / 10, W * (c + 1) / 10, H * (r + 1) / 10});
                bool inside = true;
                for (int y = added.RowBegin(); y < added.RowEnd() && inside; ++y)
                    for (const Span& span : added.Row(y))
                        for (int x = span.Left; x < span.Right; ++x)
                            inside = inside && ellipse.Contains(x, y);
                if (inside && ellipse.PixelCount() > 0) {
                    ++matches;
                    used.insert({c, r});
                    break;
                }
            }
        }
        EXPECT_EQ(matches, 1);
    }
    EXPECT_GT(used.size(), 60u);
}

TEST(RandomCells, SpreadTheirPiecesOverTheDuration)
{
    for (const int effect : {97, 98, 100}) {
        const TrackedRun tracked = Track(effect, 256, 64, 2000);
        ASSERT_FALSE(tracked.Times.empty());
        EXPECT_GE(tracked.Times.back(), 1800u) << effect;
        EXPECT_LE(tracked.Times.back(), 2000u) << effect;
    }
}

TEST(RandomCells, ContinueWithoutSleepingOnceTheTimeIsUsedUp)
{
    // The presenter runs inside the effect; it jumps the clock past the duration once.
    const TrackedRun tracked = Track(100, 60, 50, 1000, [&](int index) {
        if (index == 5)
            SleepMs(5000);
    });
    ASSERT_EQ(tracked.Added.size(), 121u);
    for (std::size_t i = 7; i < tracked.Times.size(); ++i)
        EXPECT_EQ(tracked.Times[i], tracked.Times[6]) << "frame " << i;
}

struct SpiralCase {
    int Effect;
    int Width;
    int Height;
    Rect FirstBlock;
};

class SpiralSweep : public ::testing::TestWithParam<SpiralCase> {};

TEST_P(SpiralSweep, MovesItsBlockAlongTheSpiral)
{
    // 119 x 95: the block is 15 x 12 and moves 2 pixels a frame.
    const SpiralCase& c = GetParam();
    TrackedRun tracked = Track(c.Effect, c.Width, c.Height, 2000);
    ASSERT_GT(tracked.Added.size(), 50u);
    EXPECT_EQ(tracked.Added.front().Bounds(), c.FirstBlock);
    Rect previous = c.FirstBlock;
    for (std::size_t i = 1; i < tracked.Added.size(); ++i) {
        const Rect bounds = tracked.Added[i].Bounds();
        if (bounds.IsEmpty())
            continue;
        // What a frame adds is part of a 15 x 12 block next to the previous one.
        EXPECT_LE(bounds.Width(), 15) << "frame " << i;
        EXPECT_LE(bounds.Height(), 12) << "frame " << i;
        EXPECT_LE(std::abs(bounds.Left - previous.Left) + std::abs(bounds.Top - previous.Top), 15 + 12) << "frame " << i;
        previous = bounds;
    }
    // The block's path misses only a few pixels, which the final frame fills.
    EXPECT_GE(tracked.NewBeforeFinalFrame, c.Width * c.Height * 9 / 10);
    EXPECT_GE(tracked.Times.back(), 1700u);
    EXPECT_LE(tracked.Times.back(), 2100u);
}

INSTANTIATE_TEST_SUITE_P(Cells, SpiralSweep,
                         ::testing::Values(SpiralCase{101, 119, 95, {44, 35, 59, 47}},
                                           SpiralCase{102, 119, 95, {0, 0, 15, 12}}),
                         [](const auto& info) { return std::to_string(info.param.Effect); });

TEST(SpiralSweep, ALargePictureTakesAboutSixHundredFrames)
{
    for (const int effect : {101, 102}) {
        EffectRunOptions options;
        options.DurationMs = 4000;
        options.KeepPictures = false;
        const EffectRun run = RunEffect(effect, MakeOldPicture(1024, 768), MakeNewPicture(1024, 768), options);
        EXPECT_GE(run.Frames.size(), 450u) << effect;
        EXPECT_LE(run.Frames.size(), 750u) << effect;
    }
}

}  // namespace
}  // namespace lumivane

#include <gtest/gtest.h>

#include "common/Clock.h"
#include "trans/SoftwareContext.h"

namespace lumivane {
namespace {

// The short pauses of the time-driven effects last until the display's next frame; without
// a period they last what the effect asks, so tests and tools keep their exact timing.
TEST(FramePacingTest, ShortPausesWaitForTheNextDisplayFrame)
{
    VirtualClock clock(1000);
    InstallClock(&clock);
    SoftwareTransitionContext context;

    context.SleepToNextFrame(1);
    EXPECT_EQ(clock.NowMs(), 1001u);

    context.SetFramePeriodUs(16667);  // 60 Hz
    std::vector<std::uint32_t> frames;
    for (int i = 0; i < 6; ++i) {
        clock.Advance(3);  // composing and presenting a frame
        context.SleepToNextFrame(1);
        frames.push_back(clock.NowMs() - 1004);
    }
    // Due 16.667 ms apart from the first frame, rounded down to whole milliseconds.
    EXPECT_EQ(frames, (std::vector<std::uint32_t>{16, 33, 50, 66, 83, 100}));

    // A frame far behind its time is not waited for, and the schedule starts again.
    clock.Advance(40);
    const std::uint32_t late = clock.NowMs();
    context.SleepToNextFrame(1);
    EXPECT_EQ(clock.NowMs(), late + 1);
    clock.Advance(2);
    context.SleepToNextFrame(1);
    EXPECT_EQ(clock.NowMs(), late + 16);  // one period after the late frame

    // The counted effects' own pauses are kept.
    const std::uint32_t before = clock.NowMs();
    context.Sleep(7);
    EXPECT_EQ(clock.NowMs(), before + 7);
    InstallClock(nullptr);
}

}  // namespace
}  // namespace lumivane

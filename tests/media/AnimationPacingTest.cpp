/*
 * Runs a table of cases through NextTickDelay: each gives the current time, when the next frame
 * and the clock are due and whether a zoom runs, with the delay expected.
 */
#include <gtest/gtest.h>

#include "media/AnimationPacing.h"

namespace lumivane {
namespace {

struct PacingCase {
    const char* Name;
    PacingInput Input;
    // Empty means that no tick is needed, which the comparison keeps distinct from a delay of 0.
    std::optional<std::uint32_t> Delay;
};

class AnimationPacing : public testing::TestWithParam<PacingCase> {};

TEST_P(AnimationPacing, NextTick)
{
    EXPECT_EQ(NextTickDelay(GetParam().Input), GetParam().Delay);
}

constexpr std::uint32_t Now = 10000;

// The delay is the earlier due time minus the current one, but at least kDisplayFrameMs: 900 and
// 400 left give 400, 3 left gives the floor. Across the wrap, 0x10 - 0xFFFFFFF0 is 0x20 in 32
// bits, so 32.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnimationPacing,
    testing::Values(
        PacingCase{"StillPictureWithoutOverlaysSleeps", {Now, std::nullopt, false, std::nullopt}, std::nullopt},
        PacingCase{"ClockWakesAtItsNextSecond", {Now, std::nullopt, false, Now + 730}, 730},
        PacingCase{"ZoomRunsAtDisplayRate", {Now, std::nullopt, true, Now + 730}, kDisplayFrameMs},
        PacingCase{"GifWaitsForItsNextFrame", {Now, Now + 90, false, std::nullopt}, 90},
        PacingCase{"EarlierOfGifAndClock", {Now, Now + 900, false, Now + 400}, 400},
        PacingCase{"NoFasterThanTheDisplay", {Now, Now + 3, false, std::nullopt}, kDisplayFrameMs},
        PacingCase{"ZeroDelayFrameAtDisplayRate", {Now, Now, false, std::nullopt}, kDisplayFrameMs},
        PacingCase{"OverdueChangeAtDisplayRate", {Now, Now - 50, false, std::nullopt}, kDisplayFrameMs},
        PacingCase{"GifRestingOnItsLastFrameWithClock", {Now, std::nullopt, false, Now + 1000}, 1000},
        // Due times wrap with the clock.
        PacingCase{"AcrossTheClocksWrap", {0xFFFFFFF0u, 0x00000010u, false, std::nullopt}, 32}),
    [](const testing::TestParamInfo<PacingCase>& info) { return info.param.Name; });

}  // namespace
}  // namespace lumivane

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/Bitmap32.h"
#include "effect/FrameNames.h"
#include "effect/FrameSampler.h"

namespace lumivane::effect {
namespace {

// A 1 x 1 frame whose colour is its number, so a sample tells which frame it took.
Bitmap32 Numbered(std::uint32_t number)
{
    Bitmap32 b(1, 1);
    b.Clear(number);
    return b;
}

struct SamplingCase {
    const char* Name;
    std::uint32_t PeriodUs;
    std::vector<std::uint32_t> PresentedAt;  // frame i (numbered i + 1) at this time
    std::uint32_t EndMs;
    // Per sample: the frame it shows (0 = the picture before the transition) and its time.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> Samples;
};

class SamplerTakesTheLastFrameAtOrBefore : public testing::TestWithParam<SamplingCase> {};

TEST_P(SamplerTakesTheLastFrameAtOrBefore, EachSampleTime)
{
    const SamplingCase& c = GetParam();
    constexpr std::uint32_t kStart = 5000;  // the clock does not start at 0
    std::vector<std::pair<std::uint32_t, std::uint32_t>> samples;
    FrameSampler sampler(c.PeriodUs, kStart, Numbered(0), [&](const Bitmap32& frame, int index, std::uint32_t timeMs) {
        EXPECT_EQ(index, static_cast<int>(samples.size()));
        samples.emplace_back(frame.Pixel(0, 0), timeMs);
    });
    for (std::size_t i = 0; i < c.PresentedAt.size(); ++i)
        sampler.Present(Numbered(static_cast<std::uint32_t>(i + 1)), kStart + c.PresentedAt[i]);
    sampler.Finish(kStart + c.EndMs);
    EXPECT_EQ(samples, c.Samples);
    EXPECT_EQ(sampler.Count(), static_cast<int>(c.Samples.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SamplerTakesTheLastFrameAtOrBefore,
    testing::Values(
        // A paced effect: one frame at each sample time; the last sample is the final frame.
        SamplingCase{"OnePerSample", 40000, {0, 40, 80, 100}, 100, {{1, 0}, {2, 40}, {3, 80}, {4, 120}}},
        // Two frames at one time: the later one counts.
        SamplingCase{"SameTime", 40000, {0, 0, 40}, 40, {{2, 0}, {3, 40}}},
        // A counted effect with long pauses: samples repeat the frame still shown.
        SamplingCase{"LongPauses", 40000, {0, 100}, 100, {{1, 0}, {1, 40}, {1, 80}, {2, 120}}},
        // Nothing presented at 0 yet: the picture before the transition.
        SamplingCase{"LateFirstFrame", 40000, {50}, 50, {{0, 0}, {0, 40}, {1, 80}}},
        // A cut: one sample.
        SamplingCase{"Cut", 40000, {0, 0}, 0, {{2, 0}}},
        // 30 a second: sample times follow the exact period, not a rounded one.
        SamplingCase{"ThirtyASecond", 33333, {0, 33, 66, 99}, 99, {{1, 0}, {2, 33}, {3, 66}, {4, 99}}}),
    [](const testing::TestParamInfo<SamplingCase>& info) { return std::string(info.param.Name); });

TEST(FrameNames, FoldersAndPatterns)
{
    struct Case {
        const char* Argument;
        int Index;
        const char* Expected;
    };
    for (const Case& c : {Case{"out", 7, "out/frame-0007.png"}, Case{"out/", 12345, "out/frame-12345.png"},
                          Case{"f-%04d.png", 3, "f-0003.png"}, Case{"a/%d.PNG", 42, "a/42.PNG"},
                          Case{"100%%-%3d.png", 5, "100%-  5.png"}, Case{"%d-%%s.png", 1, "1-%s.png"}}) {
        std::string error;
        const std::optional<FrameNames> names = FrameNames::Parse(c.Argument, error);
        ASSERT_TRUE(names) << c.Argument << ": " << error;
        EXPECT_EQ(names->NameOf(c.Index), c.Expected) << c.Argument;
    }
}

TEST(FrameNames, PatternsThatCannotNameTheFramesAreRefused)
{
    for (const char* argument : {"f-%d-%d.png", "f-%s.png", "f-%04d.jpg", "f-%%.png", "f-%n.png", "f-%099d.png", "%"}) {
        std::string error;
        EXPECT_FALSE(FrameNames::Parse(argument, error)) << argument;
        EXPECT_NE(error.find(argument), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace lumivane::effect

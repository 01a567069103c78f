// Properties every effect of the catalogue must have, run on small pictures whose pixels
// tell where they came from, on a virtual clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "common/Random.h"
#include "trans/EffectCatalogue.h"
#include "trans/EffectHarness.h"
#include "trans/SoftwareContext.h"

namespace lumivane {
namespace {

using namespace harness;

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr std::int32_t kDuration = 1000;
// Frame-counted effects round their delays and may run a little past the duration.
constexpr std::uint32_t kLateness = kDuration / 10 + 100;

class EveryEffect : public ::testing::TestWithParam<int> {
protected:
    const Bitmap32 m_old = MakeOldPicture(kWidth, kHeight);
    const Bitmap32 m_new = MakeNewPicture(kWidth, kHeight);
};

std::string EffectName(const ::testing::TestParamInfo<int>& info)
{
    std::string name = std::to_string(info.param) + "_";
    for (const char* c = FindEffect(info.param)->Name; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
    return name;
}

TEST_P(EveryEffect, EndsWithTheNewPictureOnTimeAndWithinThePicture)
{
    EffectRunOptions options;
    options.DurationMs = kDuration;
    const EffectRun run = RunEffect(GetParam(), m_old, m_new, options);
    ASSERT_TRUE(run.Started);
    EXPECT_EQ(run.Effect, GetParam());
    ASSERT_FALSE(run.Frames.empty());
    EXPECT_EQ(run.LastFrame, m_new);
    EXPECT_EQ(run.Accumulated, m_new);
    EXPECT_TRUE(run.Terminated);
    EXPECT_FALSE(run.RunningAfter);
    EXPECT_FALSE(run.CurrentAfter);
    std::uint32_t previous = 0;
    for (const PresentedFrame& frame : run.Frames) {
        EXPECT_EQ(frame.Picture.GetSize(), (Size{kWidth, kHeight}));
        EXPECT_GE(frame.Time, previous);
        EXPECT_LE(frame.Time, static_cast<std::uint32_t>(kDuration) + kLateness);
        previous = frame.Time;
    }
}

// The effect may use Scratch and Frame as it likes but never writes its two sources.
TEST_P(EveryEffect, LeavesItsSourcePicturesUntouched)
{
    VirtualTime time;
    RandomSeed(3);
    TransitionAbort = TransitionSkip = false;
    TransitionDuration = 300;
    SoftwareTransitionContext context;
    context.Prepare(m_new, m_old);
    const EffectInfo* info = FindEffect(GetParam());
    info->Handler(context, info->SubNumber);
    EXPECT_EQ(context.NewImage, m_new);
    EXPECT_EQ(context.OldImage, m_old);
    EXPECT_EQ(context.Frame.GetSize(), (Size{kWidth, kHeight}));
    EXPECT_EQ(context.Accumulated.GetSize(), (Size{kWidth, kHeight}));
}

// The context restores only the changed parts of Frame; the plain reference
// context that copies the whole accumulated picture every time must present exactly the
// same frames.
template <class Context>
std::vector<Bitmap32> PresentedFrames(Context& context, int effect, const Bitmap32& oldPicture,
                                      const Bitmap32& newPicture, PresenterAccess access)
{
    VirtualTime time;
    RandomSeed(11);
    TransitionAbort = TransitionSkip = false;
    TransitionDuration = 400;
    std::vector<Bitmap32> frames;
    context.Prepare(newPicture, oldPicture);
    context.SetPresenter(
        [&](Bitmap32& frame) {
            // A drawing presenter (the overlay hook) scribbles somewhere new every frame.
            if (access == PresenterAccess::DrawsFrame) {
                const int i = static_cast<int>(frames.size());
                frame.SetPixel(i * 7 % frame.Width(), i * 5 % frame.Height(), Rgb(1, 2, 3));
            }
            frames.push_back(frame);
        },
        access);
    const EffectInfo* info = FindEffect(effect);
    info->Handler(context, info->SubNumber);
    return frames;
}

TEST_P(EveryEffect, RestoringOnlyChangedAreasGivesTheSameFrames)
{
    for (PresenterAccess access : {PresenterAccess::ReadsFrame, PresenterAccess::DrawsFrame}) {
        SoftwareTransitionContext fast;
        ReferenceContext reference;
        const auto got = PresentedFrames(fast, GetParam(), m_old, m_new, access);
        const auto want = PresentedFrames(reference, GetParam(), m_old, m_new, access);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], want[i]) << "frame " << i;
    }
}

TEST_P(EveryEffect, StopFlagsEndItAtTheNextFrame)
{
    constexpr int kStopAt = 2;
    for (bool skip : {false, true}) {
        for (bool noFinalFrame : {false, true}) {
            EffectRunOptions options;
            options.DurationMs = kDuration;
            options.KeepPictures = false;
            options.NoFinalFrame = noFinalFrame;
            options.OnPresent = [&](int index, const Bitmap32&) {
                if (index == kStopAt)
                    (skip ? TransitionSkip : TransitionAbort) = true;
            };
            const EffectRun run = RunEffect(GetParam(), m_old, m_new, options);
            SCOPED_TRACE(testing::Message() << "skip " << skip << ", no final frame " << noFinalFrame);
            // Frames 0..kStopAt, at most one more of the effect, and the final frame.
            const std::size_t limit = kStopAt + 1 + 1 + (noFinalFrame ? 0 : 1);
            EXPECT_LE(run.Frames.size(), limit);
            if (!noFinalFrame) {
                EXPECT_EQ(run.LastFrame, m_new);
                EXPECT_EQ(run.Accumulated, m_new);
            }
            EXPECT_FALSE(run.RunningAfter);
        }
    }
}

TEST_P(EveryEffect, OddAndTinyPicturesEndWithTheNewPicture)
{
    const Size sizes[] = {{119, 95}, {7, 5}, {1, 1}, {2, 9}};
    for (const Size& size : sizes) {
        EffectRunOptions options;
        options.DurationMs = 500;
        options.KeepPictures = false;
        const Bitmap32 newPicture = MakeNewPicture(size.Width, size.Height);
        const EffectRun run = RunEffect(GetParam(), MakeOldPicture(size.Width, size.Height), newPicture, options);
        EXPECT_EQ(run.LastFrame, newPicture) << size.Width << "x" << size.Height;
        EXPECT_EQ(run.Accumulated, newPicture) << size.Width << "x" << size.Height;
    }
}

// The composed picture and the screen's last frame normally agree in size; when they do
// not, the transition starts from the old picture placed at (0, 0) with the rest black,
// and every effect shows exactly what it shows when it starts from that picture.
TEST_P(EveryEffect, OldPictureOfAnotherSizeIsDrawnAtTheCorner)
{
    for (const Size oldSize : {Size{20, 70}, Size{90, 20}}) {
        SCOPED_TRACE(testing::Message() << "old picture " << oldSize.Width << "x" << oldSize.Height);
        const Bitmap32 oldPicture = MakeOldPicture(oldSize.Width, oldSize.Height);
        Bitmap32 atTheCorner(kWidth, kHeight);
        atTheCorner.Clear(0);
        for (int y = 0; y < std::min(kHeight, oldSize.Height); ++y)
            for (int x = 0; x < std::min(kWidth, oldSize.Width); ++x)
                atTheCorner.SetPixel(x, y, OldPixel(x, y));
        EffectRunOptions options;
        options.DurationMs = 300;
        const EffectRun got = RunEffect(GetParam(), oldPicture, m_new, options);
        const EffectRun want = RunEffect(GetParam(), atTheCorner, m_new, options);
        ASSERT_EQ(got.Frames.size(), want.Frames.size());
        for (std::size_t i = 0; i < got.Frames.size(); ++i)
            ASSERT_EQ(got.Frames[i].Picture, want.Frames[i].Picture) << "frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, EveryEffect, ::testing::Range(1, kEffectCount + 1), EffectName);

}  // namespace
}  // namespace lumivane

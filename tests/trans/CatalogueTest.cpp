// Properties every effect of the catalogue must have, run on small pictures whose pixels
// tell where they came from, on a virtual clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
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

// What an effect's own frames leave for the engine's final frame, on the pictures of
// OwnFramesEndAsTheirEndingSays. The engine draws the whole new picture after every effect,
// so only the effect's own frames, taken with that final frame turned off, show whether
// the effect itself got there.
enum class Ending {
    // Its last frame is exactly the new picture.
    Whole,
    // A frame is shown only while a bar or an edge still moves, so the step that ends the
    // effect is drawn into the accumulated picture but never shown: that picture is the new
    // one, and the last frame shows the new or the old picture at each place.
    LastStepUnshown,
    // At most one column and one row of the old picture are left to the final frame: the
    // spiral sweeps miss a few pixels, the Chaos Star draws a fixed number of triangles,
    // Cross Lines From Bottom Right misses a corner pixel, and Box Out and Diamond Out are
    // centred on (W div 2, H div 2), so an odd size leaves its last column and row.
    FewPixelsLeft,
    // The last level of the fade is just below full opacity.
    FadedNearlyIn,
};

Ending EndingOf(int effect)
{
    switch (effect) {
    case 36: case 38: case 43: case 44: case 45: case 46: case 57: case 58: case 60: case 61: case 62: case 63:
    case 64:
        return Ending::LastStepUnshown;
    case 59: case 69: case 85: case 93: case 101: case 102:
        return Ending::FewPixelsLeft;
    case 115: case 116:
        return Ending::FadedNearlyIn;
    default:
        return Ending::Whole;
    }
}

// How many pixels of `frame` are not the new picture's pixel of their place; fails when a
// pixel is neither that nor the old picture's.
::testing::AssertionResult CountOldPixels(const Bitmap32& frame, int& oldPixels)
{
    oldPixels = 0;
    for (int y = 0; y < frame.Height(); ++y) {
        for (int x = 0; x < frame.Width(); ++x) {
            if (frame.Pixel(x, y) == NewPixel(x, y))
                continue;
            if (frame.Pixel(x, y) != OldPixel(x, y))
                return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is neither the old nor the new pixel";
            ++oldPixels;
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult NearlyEqual(const Bitmap32& frame, const Bitmap32& picture, int tolerance)
{
    for (int y = 0; y < frame.Height(); ++y) {
        for (int x = 0; x < frame.Width(); ++x) {
            const Color32 got = frame.Pixel(x, y);
            const Color32 want = picture.Pixel(x, y);
            for (int shift : {0, 8, 16, 24}) {
                const int a = static_cast<int>((got >> shift) & 0xFF);
                const int b = static_cast<int>((want >> shift) & 0xFF);
                if (std::abs(a - b) > tolerance)
                    return ::testing::AssertionFailure() << "at (" << x << ", " << y << "): " << std::hex << got
                                                         << " is not within " << std::dec << tolerance << " of "
                                                         << std::hex << want;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

TEST_P(EveryEffect, OwnFramesEndAsTheirEndingSays)
{
    // The catalogue's fixture and the effect preview's size, at the preview's duration.
    for (const Size size : {Size{kWidth, kHeight}, Size{119, 95}}) {
        SCOPED_TRACE(testing::Message() << size.Width << "x" << size.Height);
        const Bitmap32 newPicture = MakeNewPicture(size.Width, size.Height);
        EffectRunOptions options;
        options.DurationMs = kDuration;
        options.NoFinalFrame = true;
        options.KeepPictures = false;
        const EffectRun run = RunEffect(GetParam(), MakeOldPicture(size.Width, size.Height), newPicture, options);
        ASSERT_TRUE(run.Started);
        EXPECT_EQ(run.Effect, GetParam());
        ASSERT_FALSE(run.Frames.empty());
        EXPECT_TRUE(run.Terminated);
        EXPECT_FALSE(run.RunningAfter);
        std::uint32_t previous = 0;
        for (const PresentedFrame& frame : run.Frames) {
            EXPECT_GE(frame.Time, previous);
            EXPECT_LE(frame.Time, static_cast<std::uint32_t>(kDuration) + kLateness);
            previous = frame.Time;
        }
        int oldPixels = 0;
        switch (EndingOf(GetParam())) {
        case Ending::Whole:
            EXPECT_EQ(run.LastFrame, newPicture);
            break;
        case Ending::LastStepUnshown:
            EXPECT_EQ(run.Accumulated, newPicture);
            EXPECT_TRUE(CountOldPixels(run.LastFrame, oldPixels));
            break;
        case Ending::FewPixelsLeft:
            EXPECT_TRUE(CountOldPixels(run.LastFrame, oldPixels));
            EXPECT_LE(oldPixels, size.Width + size.Height - 1);
            break;
        case Ending::FadedNearlyIn:
            EXPECT_TRUE(NearlyEqual(run.LastFrame, newPicture, 4));
            break;
        }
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

// Nothing to see on pictures this small; what matters is that the effect runs to its end
// without reading or writing outside them.
TEST_P(EveryEffect, TinyPicturesRunToTheEnd)
{
    for (const Size size : {Size{7, 5}, Size{1, 1}, Size{2, 9}}) {
        SCOPED_TRACE(testing::Message() << size.Width << "x" << size.Height);
        EffectRunOptions options;
        options.DurationMs = 500;
        options.NoFinalFrame = true;
        const EffectRun run =
            RunEffect(GetParam(), MakeOldPicture(size.Width, size.Height), MakeNewPicture(size.Width, size.Height), options);
        EXPECT_TRUE(run.Terminated);
        EXPECT_FALSE(run.RunningAfter);
        for (const PresentedFrame& frame : run.Frames)
            EXPECT_EQ(frame.Picture.GetSize(), size);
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

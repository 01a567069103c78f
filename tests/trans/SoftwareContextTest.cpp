// The software primitives restore only what changed; a context that copies the
// whole accumulated picture at every BeginFrame is the reference they must agree with.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "common/Random.h"
#include "trans/EffectCatalogue.h"
#include "trans/EffectHarness.h"
#include "trans/SoftwareContext.h"

namespace lumivane {
namespace {

using namespace harness;

// RandomScript turns a random number from 1 to 4 into one of these values, so the four drawing
// kinds must stay together between Begin and Present.
enum class Step { Begin, New, Old, Scratch, Marked, Present };

// Begin and Present carry empty rectangles, and Marked uses only Dst.
struct ScriptedStep {
    Step Kind;
    Rect Src, Dst;
};

// A random script of frames: each frame begins, draws a few parts (some clipped, some
// stretched, some off the picture) and is presented.
std::vector<ScriptedStep> RandomScript(std::uint32_t seed, int width, int height)
{
    // Seeding from the argument gives the same script on every run, so the seed printed by a
    // failing test is enough to replay it.
    std::mt19937 random(seed);
    // Reaches a quarter of the size past either side: for a width of 23 the range is -5 to 28.
    auto coordinate = [&](int size) { return std::uniform_int_distribution<int>(-size / 4, size + size / 4)(random); };
    // Width and height may come out as 0, so empty rectangles are part of the script too.
    auto rect = [&] {
        const int l = coordinate(width), t = coordinate(height);
        return Rect{l, t, l + std::uniform_int_distribution<int>(0, width)(random),
                    t + std::uniform_int_distribution<int>(0, height)(random)};
    };
    std::vector<ScriptedStep> script;
    for (int frame = 0; frame < 40; ++frame) {
        script.push_back({Step::Begin, {}, {}});
        // With 0 parts a frame is begun and left undrawn.
        const int parts = std::uniform_int_distribution<int>(0, 4)(random);
        for (int i = 0; i < parts; ++i) {
            const Step kind = static_cast<Step>(std::uniform_int_distribution<int>(1, 4)(random));
            const Rect dst = rect();
            // Mostly 1:1 copies, sometimes a stretch, sometimes the whole picture.
            const int shape = std::uniform_int_distribution<int>(0, 5)(random);
            // Moves the rectangle to a fresh corner and keeps its size: with dst.Left 5 and a
            // drawn coordinate of 12 the shift is 7, so src.Left becomes 12.
            Rect src = dst.Translated(coordinate(width) - dst.Left, coordinate(height) - dst.Top);
            Rect target = dst;
            if (shape == 0)
                src = rect();
            if (shape == 1)
                src = target = Rect{0, 0, width, height};
            script.push_back({kind, src, target});
        }
        // About one frame in six is never presented, so the next BeginFrame must also undo what
        // that frame drew.
        if (std::uniform_int_distribution<int>(0, 5)(random) != 0)
            script.push_back({Step::Present, {}, {}});
    }
    return script;
}

// A template, so that both contexts go through exactly the same calls. The result holds a copy of
// each presented frame, followed by the final accumulated picture.
template <class Context>
std::vector<Bitmap32> Play(Context& context, const std::vector<ScriptedStep>& script, int width,
                           int height, PresenterAccess access)
{
    context.Prepare(MakeNewPicture(width, height), MakeOldPicture(width, height));
    // Blue 128 sets scratch pixels apart from the new picture (blue 255) and the old one (blue 0),
    // while red and green record the position.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            context.Scratch.SetPixel(x, y, Rgb(x, y, 128));
    std::vector<Bitmap32> presented;
    // The presenter refers to locals of Play, so the context must not present again after Play has
    // returned.
    context.SetPresenter(
        [&](Bitmap32& frame) {
            // Stands for a presenter that writes into the frame it is given. The pixel moves one
            // column per presented picture and wraps at the width, and the context has to restore
            // it as well.
            if (access == PresenterAccess::DrawsFrame)
                frame.SetPixel(presented.size() % width, 0, Rgb(7, 7, 7));
            presented.push_back(frame);
        },
        access);
    for (const ScriptedStep& step : script) {
        context.SrcRect = step.Src;
        context.DstRect = step.Dst;
        switch (step.Kind) {
        case Step::Begin: context.BeginFrame(); break;
        case Step::New: context.DrawNewPart(); break;
        case Step::Old: context.DrawOldPart(); break;
        case Step::Scratch: context.DrawScratchPart(false); break;
        case Step::Marked: {
            // An effect drawing into Frame itself announces the area first.
            const Rect area = step.Dst.Intersected(context.Frame.BoundsRect());
            context.MarkFrameChanged(area);
            for (int y = area.Top; y < area.Bottom; ++y)
                for (int x = area.Left; x < area.Right; ++x)
                    context.Frame.SetPixel(x, y, Rgb(1, 2, 3));
            break;
        }
        case Step::Present: context.PresentFrame(); break;
        }
    }
    // Comparing this last entry catches a wrong accumulated picture even if no later frame would
    // have shown it.
    presented.push_back(context.Accumulated);
    return presented;
}

TEST(SoftwareContext, RestoringOnlyChangedAreasShowsWhatAFullCopyShows)
{
    constexpr int W = 23, H = 17;
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        const auto script = RandomScript(seed, W, H);
        for (PresenterAccess access : {PresenterAccess::ReadsFrame, PresenterAccess::DrawsFrame}) {
            SoftwareTransitionContext context;
            ReferenceContext reference;
            const auto got = Play(context, script, W, H, access);
            const auto want = Play(reference, script, W, H, access);
            // Must come first and be fatal, because the loop indexes both vectors by the size of
            // one.
            ASSERT_EQ(got.size(), want.size());
            for (std::size_t i = 0; i < got.size(); ++i)
                ASSERT_EQ(got[i], want[i]) << "seed " << seed << ", picture " << i;
        }
    }
}

TEST(SoftwareContext, NewPartsEnterBothPicturesOldAndScratchOnlyTheFrame)
{
    SoftwareTransitionContext context;
    context.Prepare(MakeNewPicture(8, 4), MakeOldPicture(8, 4));
    context.Scratch.Clear(Rgb(9, 9, 9));
    context.BeginFrame();
    context.SrcRect = {0, 0, 2, 4};
    context.DstRect = {6, 0, 8, 4};
    // Copies columns 0 and 1 to columns 6 and 7, so pixel (6, 1) must hold the new picture's (0,
    // 1).
    context.DrawNewPart();
    context.SrcRect = context.DstRect = {0, 0, 2, 2};
    context.DrawScratchPart(true);
    context.SrcRect = {6, 2, 8, 4};
    context.DstRect = {0, 2, 2, 4};
    // The source lies 6 columns to the right of the target, so pixel (0, 3) comes from the old
    // picture's (6, 3).
    context.DrawOldPart();
    EXPECT_EQ(context.Frame.Pixel(6, 1), NewPixel(0, 1));
    EXPECT_EQ(context.Accumulated.Pixel(6, 1), NewPixel(0, 1));
    EXPECT_EQ(context.Frame.Pixel(1, 1), Rgb(9, 9, 9));
    EXPECT_EQ(context.Accumulated.Pixel(1, 1), OldPixel(1, 1));
    EXPECT_EQ(context.Frame.Pixel(0, 3), OldPixel(6, 3));
    EXPECT_EQ(context.Accumulated.Pixel(0, 3), OldPixel(0, 3));
    // The next frame starts from the accumulated picture again.
    context.BeginFrame();
    context.PresentFrame();
    EXPECT_EQ(context.Frame, context.Accumulated);
}

// A window repaints only the parts the context reports as changed since the previous frame,
// so every effect of the catalogue must change nothing outside them, at odd sizes too.
TEST(SoftwareContext, EveryEffectChangesAFrameOnlyWhereItReportsChanges)
{
    VirtualTime time;
    for (const Size size : {Size{37, 23}, Size{8, 41}}) {
        for (const EffectInfo& info : EffectCatalogue()) {
            // Reseeding for each effect makes its random choices independent of the effects that
            // ran before it.
            RandomSeed(7);
            TransitionDuration = 400;
            SoftwareTransitionContext context;
            context.Prepare(MakeNewPicture(size.Width, size.Height), MakeOldPicture(size.Width, size.Height));
            Bitmap32 previous;
            int frames = 0;
            context.SetPresenter([&](Bitmap32& frame) {
                const std::vector<Rect>& changed = context.ChangedSincePresent();
                // The first frame has no predecessor to compare with. The increment happens here,
                // so failure messages count frames from 1.
                if (frames++ > 0) {
                    for (int y = 0; y < frame.Height(); ++y)
                        for (int x = 0; x < frame.Width(); ++x) {
                            // Right and Bottom are exclusive: a rectangle from 0 to 2 covers
                            // columns 0 and 1.
                            const bool reported = std::any_of(changed.begin(), changed.end(), [&](const Rect& r) {
                                return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
                            });
                            if (!reported) {
                                ASSERT_EQ(frame.Pixel(x, y), previous.Pixel(x, y))
                                    << "effect " << info.Number << ", frame " << frames << ", at " << x << "," << y;
                            }
                        }
                }
                // A copy is kept because the context goes on drawing into its own frame.
                previous = frame;
            });
            info.Handler(context, info.SubNumber);
            // Without this, an effect that presented nothing would pass unchecked.
            EXPECT_GE(frames, 1) << "effect " << info.Number;
            // A fatal assertion inside the presenter leaves only the lambda and the effect runs
            // on, so the test itself has to stop here.
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
}

}  // namespace
}  // namespace lumivane

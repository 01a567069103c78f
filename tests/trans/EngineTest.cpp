#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "common/Random.h"
#include "common/UiDispatcher.h"
#include "trans/EffectSpeed.h"
#include "trans/EffectHarness.h"
#include "trans/TransitionEngine.h"

namespace lumivane {
namespace {

using namespace harness;

TEST(TransitionEngine, CutShowsTheNewPictureAtOnceAndEndsIdle)
{
    const Bitmap32 oldPicture = MakeOldPicture(9, 7);
    const Bitmap32 newPicture = MakeNewPicture(9, 7);
    const EffectRun run = RunEffect(0, oldPicture, newPicture);
    ASSERT_TRUE(run.Started);
    EXPECT_EQ(run.Effect, 0);
    // The cut's frame, then the engine's final frame: both the whole new picture at time 0.
    ASSERT_EQ(run.Frames.size(), 2u);
    for (const PresentedFrame& frame : run.Frames) {
        EXPECT_EQ(frame.Time, 0u);
        EXPECT_EQ(frame.Picture, newPicture);
    }
    EXPECT_EQ(run.Accumulated, newPicture);
    EXPECT_TRUE(run.Terminated);
    EXPECT_FALSE(run.RunningAfter);
    EXPECT_FALSE(run.CurrentAfter);
}

TEST(TransitionEngine, RandomEffectPicksFromTheList)
{
    EXPECT_EQ(RandomEffect(""), 0);
    EXPECT_EQ(RandomEffect(std::string(1, char(120))), 120);
    RandomSeed(7);
    const std::string list = {char(3), char(77), char(118)};
    std::set<int> seen;
    for (int i = 0; i < 200; ++i)
        seen.insert(RandomEffect(list));
    EXPECT_EQ(seen, (std::set<int>{3, 77, 118}));
}

TEST(TransitionEngine, EmptyEffectListGivesTheCut)
{
    const EffectRun run = RunEffect(RandomEffect(""), MakeOldPicture(4, 3), MakeNewPicture(4, 3));
    EXPECT_EQ(run.Effect, 0);
    EXPECT_EQ(run.Frames.size(), 2u);
}

class OutOfRangeEffect : public ::testing::TestWithParam<int> {};

TEST_P(OutOfRangeEffect, RunsARandomCatalogueEffect)
{
    std::set<int> chosen;
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        EffectRunOptions options;
        options.Seed = seed;
        options.KeepPictures = false;
        options.DurationMs = 200;
        const EffectRun run = RunEffect(GetParam(), MakeOldPicture(16, 12), MakeNewPicture(16, 12), options);
        ASSERT_GE(run.Effect, 1);
        ASSERT_LE(run.Effect, 120);
        EXPECT_EQ(run.Accumulated, MakeNewPicture(16, 12));
        chosen.insert(run.Effect);
        // The same seed repeats the choice.
        EXPECT_EQ(RunEffect(GetParam(), MakeOldPicture(16, 12), MakeNewPicture(16, 12), options).Effect, run.Effect);
    }
    EXPECT_GT(chosen.size(), 6u);
}

INSTANTIATE_TEST_SUITE_P(Numbers, OutOfRangeEffect, ::testing::Values(121, -1, 1000, -2147483647 - 1));

TEST(EffectSpeed, DurationsOfTheTrackBar)
{
    const std::pair<int, std::int32_t> cases[] = {
        {1, 15000}, {4, 4000}, {5, 3000}, {6, 3500}, {10, 500},
        // Outside the track bar's range the nearest speed applies.
        {0, 15000}, {-5, 15000}, {11, 500}, {1000, 500},
    };
    for (const auto& [speed, duration] : cases)
        EXPECT_EQ(EffectSpeedDuration(speed), duration) << "speed " << speed;
}

// Speed 6 lasts 3500 ms, longer than speed 5's 3000 ms: Slide From Left is half-way in at
// half that time and in place when it is over.
TEST(TransitionEngine, SpeedSixRunsLongerThanSpeedFive)
{
    const Bitmap32 oldPicture = MakeOldPicture(40, 10);
    const Bitmap32 newPicture = MakeNewPicture(40, 10);
    for (const auto& [speed, lasts] : {std::pair{5, 3000u}, std::pair{6, 3500u}}) {
        SCOPED_TRACE(testing::Message() << "speed " << speed);
        EffectRunOptions options;
        options.DurationMs = EffectSpeedDuration(speed);
        const EffectRun run = RunEffect(5, oldPicture, newPicture, options);
        const Bitmap32* halfWay = FrameAt(run, lasts / 2);
        ASSERT_NE(halfWay, nullptr);
        std::string why;
        EXPECT_TRUE(ShowsPart(*halfWay, {0, 0, 20, 10}, newPicture, -20, 0, &why)) << why;
        EXPECT_TRUE(ShowsPart(*halfWay, {20, 0, 40, 10}, oldPicture, 0, 0, &why)) << why;
        // The slide's own frames end before the time is up, the final frame right then.
        ASSERT_GE(run.Frames.size(), 2u);
        EXPECT_LT(run.Frames[run.Frames.size() - 2].Time, lasts);
        EXPECT_EQ(run.Frames.back().Time, lasts);
    }
}

TEST(TransitionEngine, FrameHookDrawsOnEveryFrameButNeverIntoAccumulated)
{
    const Bitmap32 oldPicture = MakeOldPicture(24, 16);
    const Bitmap32 newPicture = MakeNewPicture(24, 16);
    constexpr Color32 kMark = Argb(255, 1, 2, 3);
    EffectRunOptions options;
    options.DurationMs = 100;
    int hookCalls = 0;
    options.OnFrame = [&](Bitmap32& frame) {
        ++hookCalls;
        frame.SetPixel(hookCalls % 24, 5, kMark);
    };
    bool everyFrameMarked = true;
    bool markLeaked = false;
    int presented = 0;
    options.OnPresent = [&](int, const Bitmap32& frame) {
        ++presented;
        everyFrameMarked = everyFrameMarked && frame.Pixel(hookCalls % 24, 5) == kMark;
        // Only this frame's mark may be there: earlier ones were restored away.
        for (int x = 0; x < 24; ++x)
            if (x != hookCalls % 24 && frame.Pixel(x, 5) == kMark)
                markLeaked = true;
    };
    for (int effect : {0, 5, 10, 23, 69, 115}) {
        hookCalls = 0;
        presented = 0;
        const EffectRun run = RunEffect(effect, oldPicture, newPicture, options);
        EXPECT_EQ(hookCalls, presented) << "effect " << effect;
        EXPECT_EQ(run.Accumulated, newPicture) << "effect " << effect;
        // The last frame is the final one, hook included.
        EXPECT_EQ(run.LastFrame.Pixel(hookCalls % 24, 5), kMark) << "effect " << effect;
    }
    EXPECT_TRUE(everyFrameMarked);
    EXPECT_FALSE(markLeaked);
}

TEST(TransitionEngine, NoFinalFrameWhenTheSaverIsFinishing)
{
    EffectRunOptions options;
    options.NoFinalFrame = true;
    const EffectRun cut = RunEffect(0, MakeOldPicture(5, 5), MakeNewPicture(5, 5), options);
    EXPECT_EQ(cut.Frames.size(), 1u);  // the cut's own frame only
    EXPECT_FALSE(cut.RunningAfter);

    options.DurationMs = 1000;
    options.OnPresent = [](int index, const Bitmap32&) {
        if (index == 3)
            TransitionAbort = true;
    };
    const EffectRun slide = RunEffect(5, MakeOldPicture(40, 10), MakeNewPicture(40, 10), options);
    EXPECT_EQ(slide.Frames.size(), 4u);
    EXPECT_NE(slide.Accumulated, MakeNewPicture(40, 10));
    EXPECT_TRUE(slide.Terminated);
    EXPECT_FALSE(slide.RunningAfter);
}

// Runs the frames on a separate "user-interface" thread that waits for them, as the Qt
// dispatcher does; the test thread plays the user-interface thread.
class WaitingDispatcher final : public UiDispatcher {
public:
    void RunSync(const std::function<void()>& work) override
    {
        std::unique_lock lock(m_mutex);
        m_pending = &work;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_pending == nullptr; });
    }
    // Runs pending work on the calling thread until `done` holds after a piece of work.
    void Pump(const std::function<bool()>& done)
    {
        for (;;) {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_pending != nullptr; });
            (*m_pending)();
            m_pending = nullptr;
            m_changed.notify_all();
            if (done())
                return;
        }
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    const std::function<void()>* m_pending = nullptr;
};

TEST(TransitionEngine, WorkerKeepsItsOwnCopiesOfTheCallersPictures)
{
    VirtualTime time;
    WaitingDispatcher dispatcher;
    InstallUiDispatcher(&dispatcher);
    std::vector<Bitmap32> frames;
    bool terminated = false;
    std::thread::id paintThread, terminateThread;
    {
        auto oldPicture = std::make_unique<Bitmap32>(MakeOldPicture(30, 20));
        auto newPicture = std::make_unique<Bitmap32>(MakeNewPicture(30, 20));
        ASSERT_TRUE(StartTransition(
            [&](const Bitmap32& frame) {
                frames.push_back(frame);
                paintThread = std::this_thread::get_id();
            },
            *newPicture, 9, 300, {}, *oldPicture,
            [&] {
                terminated = true;
                terminateThread = std::this_thread::get_id();
            }));
        EXPECT_TRUE(TransitionRunning.load());
        EXPECT_NE(CurrentTransition.load(), nullptr);
        // The caller reuses and frees its pictures while the worker runs.
        oldPicture->Clear(Rgb(9, 9, 9));
        newPicture->Clear(Rgb(9, 9, 9));
    }
    dispatcher.Pump([&] { return terminated; });
    EXPECT_TRUE(WaitForTransitionEnd());
    InstallUiDispatcher(nullptr);

    EXPECT_FALSE(TransitionRunning.load());
    EXPECT_EQ(CurrentTransition.load(), nullptr);
    EXPECT_EQ(paintThread, std::this_thread::get_id());
    EXPECT_EQ(terminateThread, std::this_thread::get_id());
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(frames.back(), MakeNewPicture(30, 20));
    // Nothing of what the caller did to its pictures afterwards ever showed.
    for (const Bitmap32& frame : frames)
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x)
                ASSERT_NE(frame.Pixel(x, y), Rgb(9, 9, 9));
}

TEST(TransitionEngine, SaverFinishingStopsTheWorkerWithoutAFinalFrame)
{
    VirtualTime time;
    WaitingDispatcher dispatcher;
    InstallUiDispatcher(&dispatcher);
    int painted = 0;
    bool terminated = false;
    bool runningAtTerminate = true;
    Bitmap32 last;
    ASSERT_TRUE(StartTransition(
        [&](const Bitmap32& frame) {
            last = frame;
            // The finish routine runs between two frames on the user-interface thread.
            if (++painted == 3) {
                TransitionAbort = true;
                TransitionNoFinalFrame = true;
            }
        },
        MakeNewPicture(40, 30), 5, 1000, {}, MakeOldPicture(40, 30),
        [&] {
            terminated = true;
            runningAtTerminate = TransitionRunning.load();
        }));
    dispatcher.Pump([&] { return terminated; });
    EXPECT_TRUE(WaitForTransitionEnd());
    InstallUiDispatcher(nullptr);
    TransitionNoFinalFrame = false;
    TransitionAbort = false;

    EXPECT_EQ(painted, 3);
    EXPECT_NE(last, MakeNewPicture(40, 30));
    EXPECT_FALSE(runningAtTerminate);
    EXPECT_EQ(CurrentTransition.load(), nullptr);
}

TEST(TransitionEngine, EmptyPicturesEndAtOnce)
{
    const Bitmap32 empty;
    const EffectRun run = RunEffect(5, empty, empty);
    EXPECT_TRUE(run.Started);
    EXPECT_TRUE(run.Terminated);
    EXPECT_FALSE(run.RunningAfter);
}

}  // namespace
}  // namespace lumivane

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "common/Random.h"
#include "common/UiDispatcher.h"
#include "platform/QtUiDispatcher.h"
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

// ---- The owned worker thread ----------------------------------------------------------

// The production dispatcher, counting the hand-overs workers ask for.
class CountingDispatcher final : public UiDispatcher {
public:
    void RunSync(const std::function<void()>& work) override { m_qt.RunSync(work); }
    bool RunSyncUnlessClosed(const std::function<void()>& work, const HandOverGate& gate) override
    {
        ++Requested;
        return m_qt.RunSyncUnlessClosed(work, gate);
    }
    void PostUnlessClosed(std::function<void()> work, const HandOverGate& gate) override
    {
        m_qt.PostUnlessClosed(std::move(work), gate);
    }
    std::atomic<int> Requested{0};

private:
    QtUiDispatcher m_qt;
};

// The test thread plays the user-interface thread of a Qt application: the worker's frames
// and notifications reach it as queued calls, served only while the test serves them.
class TransitionWorkerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "lumivane-tests-trans";
        static char* argv[] = {name, nullptr};
        // One application object for the whole program; these tests only need its queue.
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        InstallUiDispatcher(&m_dispatcher);
    }
    void TearDown() override
    {
        InstallUiDispatcher(nullptr);
        TransitionAbort = false;
        TransitionSkip = false;
        TransitionNoFinalFrame = false;
    }

    // Serves queued calls (or, with `serve` false, none: the thread is busy elsewhere) until
    // `done` holds. The bound only keeps a broken build from hanging; nothing here depends
    // on how long anything takes.
    static void ServeUntil(const std::function<bool()>& done, bool serve = true)
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "never happened";
            if (serve)
                QCoreApplication::processEvents();
            std::this_thread::yield();
        }
    }
    // Serves whatever is queued now.
    static void ServeQueued() { QCoreApplication::processEvents(); }

    VirtualTime m_time;
    CountingDispatcher m_dispatcher;
};

TEST_F(TransitionWorkerTest, KeepsItsOwnCopiesAndNotifiesOnceOnTheUserInterfaceThread)
{
    std::vector<Bitmap32> frames;
    int terminated = 0;
    bool runningAtTerminate = true;
    std::thread::id paintThread, terminateThread;
    {
        TransitionWorker worker;
        {
            auto oldPicture = std::make_unique<Bitmap32>(MakeOldPicture(30, 20));
            auto newPicture = std::make_unique<Bitmap32>(MakeNewPicture(30, 20));
            ASSERT_TRUE(worker.StartTransition(
                [&](const Bitmap32& frame) {
                    frames.push_back(frame);
                    paintThread = std::this_thread::get_id();
                },
                *newPicture, 9, 300, {}, *oldPicture,
                [&] {
                    ++terminated;
                    runningAtTerminate = TransitionRunning.load();
                    terminateThread = std::this_thread::get_id();
                }));
            EXPECT_TRUE(TransitionRunning.load());
            // The caller reuses and frees its pictures while the worker runs.
            oldPicture->Clear(Rgb(9, 9, 9));
            newPicture->Clear(Rgb(9, 9, 9));
        }
        ServeUntil([&] { return terminated > 0; });
    }
    ServeQueued();

    EXPECT_EQ(terminated, 1);
    EXPECT_FALSE(runningAtTerminate);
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

TEST_F(TransitionWorkerTest, SaverFinishingStopsTheWorkerWithoutAFinalFrame)
{
    TransitionWorker worker;
    int painted = 0;
    bool terminated = false;
    Bitmap32 last;
    ASSERT_TRUE(worker.StartTransition(
        [&](const Bitmap32& frame) {
            last = frame;
            // The finish routine runs between two frames on the user-interface thread.
            if (++painted == 3) {
                TransitionAbort = true;
                TransitionNoFinalFrame = true;
            }
        },
        MakeNewPicture(40, 30), 5, 1000, {}, MakeOldPicture(40, 30), [&] { terminated = true; }));
    ServeUntil([&] { return terminated; });

    EXPECT_EQ(painted, 3);
    EXPECT_NE(last, MakeNewPicture(40, 30));
    EXPECT_FALSE(TransitionRunning.load());
}

// A presenter that composes the fades' frames itself (as the saver's windows do, straight
// into their back buffers) shows exactly the frames composed the plain way, whether it
// composes on a target of its own or on the worker's frame, and then the final frame.
TEST_F(TransitionWorkerTest, FadeFramesComposedWhereTheyAreShownAreThePlainOnes)
{
    const Bitmap32 oldPicture = MakeOldPicture(23, 9);
    const Bitmap32 newPicture = MakeNewPicture(23, 9);
    for (const int effect : {115, 116}) {
        const auto run = [&](bool composing) {
            m_time.Clock().Set(0);
            std::vector<Bitmap32> frames;
            int composed = 0;
            bool terminated = false;
            Bitmap32 own;
            TransitionWorker worker;
            if (composing) {
                worker.SetComposingPresenter([&](Bitmap32& frame, const FrameComposer& compose) {
                    Bitmap32* target = &frame;
                    if (++composed % 2 == 0) {
                        own.SetSize(frame.Width(), frame.Height());
                        own.Clear(Rgb(9, 9, 9));
                        target = &own;
                    }
                    compose(*target);
                    frames.push_back(*target);
                });
            }
            EXPECT_TRUE(worker.StartTransition([&](const Bitmap32& frame) { frames.push_back(frame); }, newPicture,
                                               effect, 400, {}, oldPicture, [&] { terminated = true; }));
            ServeUntil([&] { return terminated; });
            EXPECT_EQ(composed > 0, composing);
            return frames;
        };
        const std::vector<Bitmap32> plain = run(false);
        const std::vector<Bitmap32> composed = run(true);
        ASSERT_GE(plain.size(), 3u) << "effect " << effect;
        EXPECT_TRUE(plain == composed) << "effect " << effect;
        EXPECT_EQ(composed.back(), newPicture) << "effect " << effect;
    }
}

// The window closes while the worker waits for the user-interface thread to take a frame,
// and that thread, busy closing, never serves it: the close step still joins the worker,
// and neither the frame nor the terminate notification ever runs afterwards.
TEST_F(TransitionWorkerTest, ClosingJoinsAWorkerWaitingForTheUserInterfaceThread)
{
    int painted = 0;
    int terminated = 0;
    {
        TransitionWorker worker;
        ASSERT_TRUE(worker.StartTransition([&](const Bitmap32&) { ++painted; }, MakeNewPicture(40, 30), 5, 1000, {},
                                           MakeOldPicture(40, 30), [&] { ++terminated; }));
        ServeUntil([&] { return m_dispatcher.Requested > 0; }, false);
        worker.Close();
        EXPECT_FALSE(TransitionRunning.load());
        EXPECT_TRUE(TransitionNoFinalFrame.load());
        // Closed, it starts nothing more.
        EXPECT_FALSE(worker.StartTransition({}, MakeNewPicture(4, 3), 0, 100, {}, MakeOldPicture(4, 3),
                                            [&] { ++terminated; }));
        EXPECT_FALSE(TransitionRunning.load());
    }
    ServeQueued();
    EXPECT_EQ(painted, 0);
    EXPECT_EQ(terminated, 0);
}

// The effect preview starts the next transition from the previous one's notification, and
// the saver finishes (closing the window) from it: neither waits for the other thread.
TEST_F(TransitionWorkerTest, TheTerminateNotificationMayStartTheNextTransitionOrClose)
{
    TransitionWorker worker;
    int firstEnded = 0;
    int secondEnded = 0;
    bool closed = false;
    const auto close = [&] {
        ++secondEnded;
        worker.Close();
        closed = true;
    };
    ASSERT_TRUE(worker.StartTransition({}, MakeNewPicture(20, 10), 23, 200, {}, MakeOldPicture(20, 10), [&] {
        ++firstEnded;
        EXPECT_TRUE(worker.StartTransition({}, MakeNewPicture(20, 10), 24, 200, {}, MakeOldPicture(20, 10), close));
    }));
    ServeUntil([&] { return closed; });
    ServeQueued();
    EXPECT_EQ(firstEnded, 1);
    EXPECT_EQ(secondEnded, 1);
    EXPECT_FALSE(TransitionRunning.load());
}

// Held by a transition's painter, so the worker thread destroys it while it frees the
// transition, after TransitionRunning was cleared. Its destructor keeps that thread there
// until the test has made its next start, or for a bounded while when that start waits for
// the thread instead: either way the next start meets a worker that is still freeing.
struct TailGate {
    std::mutex Mutex;
    std::condition_variable Changed;
    bool Released = false;

    void Release()
    {
        {
            std::lock_guard lock(Mutex);
            Released = true;
        }
        Changed.notify_all();
    }
};
class SlowTail {
public:
    explicit SlowTail(std::shared_ptr<TailGate> gate) : m_gate(std::move(gate)) {}
    ~SlowTail()
    {
        std::unique_lock lock(m_gate->Mutex);
        m_gate->Changed.wait_for(lock, std::chrono::milliseconds(200), [&] { return m_gate->Released; });
    }

private:
    std::shared_ptr<TailGate> m_gate;
};

// The caller's rule is "start when TransitionRunning is clear"; the worker must keep it
// even while its thread still frees the transition that just ended.
TEST_F(TransitionWorkerTest, TheNextTransitionStartsAsSoonAsTransitionRunningClears)
{
    TransitionWorker worker;
    const auto gate = std::make_shared<TailGate>();
    ASSERT_TRUE(worker.StartTransition([tail = std::make_shared<SlowTail>(gate)](const Bitmap32&) {},
                                       MakeNewPicture(20, 10), 23, 200, {}, MakeOldPicture(20, 10)));
    ServeUntil([] { return !TransitionRunning.load(); });
    EXPECT_TRUE(worker.StartTransition({}, MakeNewPicture(20, 10), 24, 200, {}, MakeOldPicture(20, 10)));
    gate->Release();
    ServeUntil([] { return !TransitionRunning.load(); });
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

/*
 * Runs the whole slide show on a virtual clock and compares what the fake host logged, to the
 * millisecond, with the expected schedule. Configure hands over the settings and StartShow shows
 * the first item; from then on timer ticks choose and load items, and the end of a transition
 * calls RestartTimer, from which the next item's time counts. The host records both the items
 * shown and the calls made, so tests can check timing as well as order. The clock, the random
 * generator and the transition flags are global and shared by all of these tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "common/Clock.h"
#include "common/Random.h"
#include "common/Trace.h"
#include "show/FakeShowHost.h"
#include "show/SlideShow.h"
#include "trans/TransitionFlags.h"

namespace lumivane {
namespace {

using testing_show::FakeItem;
using testing_show::FakeShowHost;
using testing_show::Shown;
using testing_show::ShownHow;

// The expected times below count from here: the first item appears at 1000 and, with the default 5
// s, the first change comes at 6000.
constexpr std::uint32_t kStart = 1000;

// Gives each test a fresh clock, seed, host and show, and resets the global transition flags
// before and after it.
class SlideShowTest : public ::testing::Test {
protected:
    SlideShowTest()
    {
        InstallClock(&clock);
        RandomSeed(7);
        TransitionRunning = false;
        TransitionAbort = false;
    }
    ~SlideShowTest() override
    {
        // The global clock pointer must be cleared before the clock member is destroyed, which
        // happens after this body.
        InstallClock(nullptr);
        TransitionRunning = false;
        TransitionAbort = false;
    }

    void UseItems(std::vector<FakeItem> items) { host.Items = std::move(items); }
    void UseItems(int count) { host.Items.assign(static_cast<std::size_t>(count), FakeItem{}); }
    void Start(bool desktopStart = false)
    {
        // The settings are copied from the fixture's field at this point, so a test has to change
        // them before it calls Start.
        show.Configure(settings);
        show.StartShow(desktopStart);
    }
    void RunUntil(std::uint32_t t) { host.RunUntil(clock, show, t); }
    std::vector<std::int32_t> ShownItems() const
    {
        std::vector<std::int32_t> items;
        for (const Shown& s : host.ShownLog)
            items.push_back(s.Item);
        return items;
    }

    VirtualClock clock{kStart};
    ShowSettings settings;
    FakeShowHost host;
    // Declared after the host because it is built with a reference to it, and is therefore also
    // destroyed before it.
    SlideShow show{host};
};

TEST_F(SlideShowTest, SequentialShowCountsEachItemsTimeFromTheEndOfItsTransition)
{
    UseItems(3);
    Start();
    RunUntil(30000);
    // Seconds = 5 and transitions of 4 s: a tick 5 s after each transition has ended.
    const std::vector<Shown> expected{
        {1000, 0, ShownHow::Directly},
        {6000, 1, ShownHow::Transition},
        {15000, 2, ShownHow::Transition},
        {24000, 0, ShownHow::Transition},
    };
    EXPECT_EQ(host.ShownLog, expected);
    EXPECT_FALSE(host.EffectListEmpty);
}

TEST_F(SlideShowTest, ItemDurationsReplaceTheGeneralDisplayTime)
{
    struct Case {
        std::int32_t seconds;
        std::int32_t duration;
        std::int32_t expectedMs;
    };
    // A duration above 0 replaces Seconds, while 0 and -1 fall back to it. The result stays
    // between 1 and the largest 32-bit value: 3000000 s would be 3000000000 ms, above 2147483647,
    // so it is capped.
    const Case cases[] = {
        {5, 12, 12000},
        {5, 0, 5000},
        {5, -1, 5000},
        {1000, 0, 1000000},
        {0, 0, 1},                                                  // hand-edited: never a dead timer
        {-3, 0, 1},
        {3000000, 0, std::numeric_limits<std::int32_t>::max()},  // no overflow
        {std::numeric_limits<std::int32_t>::max(), 0, std::numeric_limits<std::int32_t>::max()},
        {std::numeric_limits<std::int32_t>::min(), 0, 1},
        {5, 86400, 86400000},                                     // a Flash item's day limit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Seconds " << c.seconds << " duration " << c.duration);
        FakeShowHost localHost;
        localHost.Items = {FakeItem{}, FakeItem{c.duration}};
        SlideShow local(localHost);
        ShowSettings s;
        s.Seconds = c.seconds;
        local.Configure(s);
        EXPECT_EQ(local.ItemInterval(1), c.expectedMs);
    }
}

TEST_F(SlideShowTest, AnItemWithItsOwnDurationStaysThatLongAfterItsTransition)
{
    UseItems({FakeItem{}, FakeItem{12}, FakeItem{-1}});
    Start();
    RunUntil(40000);
    // Stops the test here if the show fell short, since the lines below index the log directly.
    ASSERT_GE(host.ShownLog.size(), 4u);
    EXPECT_EQ(host.ShownLog[1], (Shown{6000, 1, ShownHow::Transition}));
    EXPECT_EQ(host.ShownLog[2], (Shown{22000, 2, ShownHow::Transition}));  // 10000 + 12 s
    EXPECT_EQ(host.ShownLog[3], (Shown{31000, 0, ShownHow::Transition}));  // 26000 + 5 s
}

TEST_F(SlideShowTest, IntroItemIsShownFirstAndNeverAgain)
{
    for (std::int32_t order : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "order " << order);
        // Each order gets its own host and show, but the clock and the running flag are shared. A
        // transition still running at the end of one pass would hold up the next.
        clock.Set(kStart);
        TransitionRunning = false;
        FakeShowHost localHost;
        localHost.Items.assign(4, FakeItem{});
        SlideShow local(localHost);
        ShowSettings s;
        s.IntroItem = true;
        s.DisplayOrder = order;
        local.Configure(s);
        local.StartShow(false);
        localHost.RunUntil(clock, local, 200000);
        // One item every 9 s gives over 20 entries in this run. The check keeps the loop below
        // from passing on a nearly empty log.
        ASSERT_GT(localHost.ShownLog.size(), 10u);
        EXPECT_EQ(localHost.ShownLog[0], (Shown{kStart, 0, ShownHow::Directly}));
        for (std::size_t i = 1; i < localHost.ShownLog.size(); ++i)
            EXPECT_NE(localHost.ShownLog[i].Item, 0) << "at " << i;
    }
}

TEST_F(SlideShowTest, IntroWithTwoItemsThenCutsToTheSecondItemAtEveryTick)
{
    UseItems(2);
    settings.IntroItem = true;
    Start();
    RunUntil(25000);
    // Leaving the intro still uses a transition, so item 1 stays until 10000 + 5000 = 15000. After
    // that the effect list is empty, and plain cuts without a transition come every 5 s.
    const std::vector<Shown> expected{
        {1000, 0, ShownHow::Directly},
        {6000, 1, ShownHow::Transition},
        {15000, 1, ShownHow::Cut},
        {20000, 1, ShownHow::Cut},
        {25000, 1, ShownHow::Cut},
    };
    EXPECT_EQ(host.ShownLog, expected);
}

TEST_F(SlideShowTest, RandomShowNeverShowsTheSameItemTwiceInARow)
{
    UseItems(3);
    settings.DisplayOrder = 1;
    Start();
    // About 33 changes fit in, over ten cycles of 3 items, so the borders between cycles are
    // covered as well.
    RunUntil(300000);
    const std::vector<std::int32_t> items = ShownItems();
    ASSERT_GT(items.size(), 20u);
    for (std::size_t i = 1; i < items.size(); ++i)
        EXPECT_NE(items[i], items[i - 1]) << "at " << i;
}

TEST_F(SlideShowTest, SingleItemIsShownOnceWithoutTimerOrTransition)
{
    UseItems(1);
    Start();
    RunUntil(1000000);
    // With nothing to change to, no tick is needed, so even a run of 1000 s leaves one entry and
    // the host's timer off.
    EXPECT_EQ(host.ShownLog, (std::vector<Shown>{{1000, 0, ShownHow::Directly}}));
    EXPECT_FALSE(show.TimerEnabled());
    EXPECT_FALSE(host.TimerOn);
    EXPECT_TRUE(host.EffectListEmpty);
}

TEST_F(SlideShowTest, SingleFlashItemIsReloadedEachTimeItsTimeIsUp)
{
    // A lone item normally stops the timer, but a Flash item keeps it on and is loaded again. Its
    // own 7 s apply: 1000, 8000 and 15000.
    UseItems({FakeItem{7, ".swf"}});
    Start();
    RunUntil(15000);
    const std::vector<Shown> expected{
        {1000, 0, ShownHow::Flash},
        {8000, 0, ShownHow::Flash},
        {15000, 0, ShownHow::Flash},
    };
    EXPECT_EQ(host.ShownLog, expected);
    // The playing movie is stopped and the screens repainted before each reload.
    EXPECT_EQ(host.Count("CloseAndStopFlash"), 2);
    EXPECT_EQ(host.Count("RepaintScreens"), 2);
    EXPECT_TRUE(show.TimerEnabled());
}

TEST_F(SlideShowTest, NoItemsShowNothingAndLeaveTheTimerOff)
{
    Start();
    RunUntil(100000);
    EXPECT_TRUE(host.ShownLog.empty());
    // The start still asks the host to load, with -1 in place of an item, and the host logs
    // nothing as shown.
    EXPECT_EQ(host.Calls.front(), "LoadImage -1");
    EXPECT_FALSE(show.TimerEnabled());
}

TEST_F(SlideShowTest, DesktopStartShowsTheDesktopAndTicksAfterOneMillisecond)
{
    UseItems(3);
    Start(true);
    EXPECT_EQ(host.Count("SetShowDirectly"), 1);
    EXPECT_EQ(host.Count("LoadImage 0 desktop"), 1);
    // The desktop flag must be cleared after the load, since the load still needs it to show the
    // desktop rather than an item. A flag left set would affect the next load too.
    EXPECT_EQ(host.Calls.back(), "ClearDesktopStart");
    EXPECT_FALSE(host.DesktopStart);
    EXPECT_TRUE(show.TimerEnabled());
    EXPECT_EQ(show.TimerInterval(), 1);
    // The desktop is not an item, so item 0 is still to come and is not skipped by the first tick.
    EXPECT_EQ(show.NextItemIndex(), 0);

    RunUntil(11000);
    // Item 0 comes at 1001 through a transition that ends at 5001. Its 5 s then lead to item 1 at
    // 10001.
    const std::vector<Shown> expected{
        {1000, -1, ShownHow::Desktop},
        {1001, 0, ShownHow::Transition},  // the first item, over the desktop
        {10001, 1, ShownHow::Transition},
    };
    EXPECT_EQ(host.ShownLog, expected);
}

TEST_F(SlideShowTest, DesktopStartWithASingleItemShowsItOnce)
{
    UseItems(1);
    Start(true);
    RunUntil(100000);
    // The desktop start needs one tick even for a single item, to replace the desktop. Only after
    // that does the timer stop.
    const std::vector<Shown> expected{
        {1000, -1, ShownHow::Desktop},
        {1001, 0, ShownHow::Cut},  // one item: the effect list was emptied
    };
    EXPECT_EQ(host.ShownLog, expected);
    EXPECT_FALSE(show.TimerEnabled());
}

TEST(SecondsToTimerInterval, StaysInTheTimersRange)
{
    EXPECT_EQ(SecondsToTimerInterval(7), 7000);
    EXPECT_EQ(SecondsToTimerInterval(0), 1);
    EXPECT_EQ(SecondsToTimerInterval(-5), 1);
    // 2147483 s is the last value that fits: 2147483000 is below 2147483647, while one second more
    // gives 2147484000 and is capped. The 64-bit extremes show that the limits must hold even
    // where multiplying by 1000 would overflow.
    EXPECT_EQ(SecondsToTimerInterval(2147483), 2147483000);
    EXPECT_EQ(SecondsToTimerInterval(2147484), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(SecondsToTimerInterval(std::numeric_limits<std::int64_t>::max()), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(SecondsToTimerInterval(std::numeric_limits<std::int64_t>::min()), 1);
}

TEST_F(SlideShowTest, PausedPresentationShowsTheFirstItemAndWaits)
{
    UseItems(3);
    settings.PresentationMode = true;
    // Set before the start, because a show that starts paused must not turn its timer on after the
    // first item.
    host.Playing = false;
    Start();
    RunUntil(100000);
    EXPECT_EQ(host.ShownLog, (std::vector<Shown>{{1000, 0, ShownHow::Directly}}));
    EXPECT_FALSE(show.TimerEnabled());

    // Next while paused: the next item comes, and the show stays paused on it.
    show.ShowNextItemNow();
    RunUntil(200000);
    EXPECT_EQ(ShownItems(), (std::vector<std::int32_t>{0, 1}));
    EXPECT_FALSE(show.TimerEnabled());

    // Play: the timer runs again after every transition.
    host.Playing = true;
    show.ShowNextItemNow();
    // Item 2 comes at 200001 and its transition ends at 204001. The timer then runs by itself
    // again and brings item 0 at 209001.
    RunUntil(200000 + 1 + 4000 + 5000);
    EXPECT_EQ(ShownItems(), (std::vector<std::int32_t>{0, 1, 2, 0}));
}

TEST_F(SlideShowTest, BackShowsThePreviousItemAtOnceAndTheOrderGoesOn)
{
    UseItems(5);
    Start();
    // The changes fall at 6000, 15000 and 24000, and the last of them starts its transition right
    // at the end of this run.
    RunUntil(24000);  // items 0, 1, 2 and, at 24000, 3
    ASSERT_EQ(ShownItems(), (std::vector<std::int32_t>{0, 1, 2, 3}));
    RunUntil(30000);  // item 3's transition has ended
    show.GoBack();
    EXPECT_EQ(show.TimerInterval(), 1);
    // Back is asked for at 30000, so item 2 comes at 30001, item 3 at 39001 and item 4 at 48001.
    // Item 3 is shown again because the order goes on from the item gone back to.
    RunUntil(30001 + 4000 + 5000 + 4000 + 5000);
    EXPECT_EQ(ShownItems(), (std::vector<std::int32_t>{0, 1, 2, 3, 2, 3, 4}));
}

TEST_F(SlideShowTest, NextDuringATransitionShowsTheItemRightAfterIt)
{
    UseItems(3);
    Start();
    RunUntil(7000);  // item 1's transition runs from 6000 to 10000
    ASSERT_TRUE(TransitionRunning.load());
    // The request may not load item 2 yet, as that would start a second transition over the first.
    // It waits for the end at 10000 and takes effect 1 ms later.
    show.ShowNextItemNow();
    RunUntil(9000);
    EXPECT_EQ(host.Count("LoadImage 2"), 0);  // no second transition over the running one
    RunUntil(10001);
    EXPECT_EQ(host.ShownLog.back(), (Shown{10001, 2, ShownHow::Transition}));
}

TEST_F(SlideShowTest, WithoutATransitionWorkerTheItemTimeCountsFromItsTick)
{
    UseItems({FakeItem{}, FakeItem{8}, FakeItem{}});
    // Makes the host call RestartTimer from inside LoadImage, as happens when no worker runs the
    // transition. The show must cope with that call in the middle of its own tick.
    host.NoWorkerShow = &show;
    Start();
    RunUntil(20000);
    // LoadImage ran RestartTimer inside the tick; the tick still sets the item's own time.
    const std::vector<Shown> expected{
        {1000, 0, ShownHow::Directly},
        {6000, 1, ShownHow::Transition},
        {14000, 2, ShownHow::Transition},
        {19000, 0, ShownHow::Transition},
    };
    EXPECT_EQ(host.ShownLog, expected);
    // One for each of the three items that came in by a transition; the first item is shown
    // directly and adds none.
    EXPECT_EQ(host.Count("BroadcastNewSlide"), 3);
}

TEST_F(SlideShowTest, AnItemThatCannotBeShownIsSkippedAndTheTimerRunsOn)
{
    // The third value makes item 1 fail to load. No transition starts then, so nothing would
    // restart the timer at its end; the tick has to keep it running itself.
    UseItems({FakeItem{}, FakeItem{0, ".JPG", true}, FakeItem{}});
    Start();
    RunUntil(16000);
    const std::vector<Shown> expected{
        {1000, 0, ShownHow::Directly},
        {11000, 2, ShownHow::Transition},  // item 1 failed at 6000; the tick 5 s later
    };
    EXPECT_EQ(host.ShownLog, expected);
}

TEST_F(SlideShowTest, TimerStaysOffWhileAVideoPlays)
{
    UseItems({FakeItem{}, FakeItem{0, ".AVI"}, FakeItem{}});
    Start();
    // A clip has no fixed display time, so the show must not move on by itself, however long this
    // takes.
    RunUntil(100000);
    EXPECT_EQ(host.ShownLog.back(), (Shown{6000, 1, ShownHow::Video}));
    EXPECT_FALSE(show.TimerEnabled());
    // The end of the clip asks for the next item at once.
    host.Video = false;
    show.ShowNextItemNow();
    RunUntil(100001);
    EXPECT_EQ(host.ShownLog.back(), (Shown{100001, 2, ShownHow::Transition}));
}

TEST_F(SlideShowTest, PreviewTickShowsThePreviewPictureAndStops)
{
    UseItems(3);
    settings.PreviewMode = true;
    show.Configure(settings);
    // The preview is driven by a tick alone, without StartShow. That tick loads the preview
    // picture in place of item 0 and turns the timer off.
    show.ShowNextItemNow();
    RunUntil(10000);
    EXPECT_EQ(host.Count("LoadPreviewImage"), 1);
    EXPECT_EQ(host.Count("LoadImage 0"), 0);
    EXPECT_FALSE(show.TimerEnabled());
}

TEST_F(SlideShowTest, RestartTimerAnnouncesTheNewSlideThenStartsTimerAndAnimation)
{
    UseItems(3);
    Start();
    // Drops the calls made by the start, so that the list below holds only what RestartTimer does.
    host.Calls.clear();
    clock.Set(5000);
    show.RestartTimer();
    const std::vector<std::string> expected{"BroadcastNewSlide", "RestorePaintHandlers", "AnimateGif"};
    EXPECT_EQ(host.Calls, expected);  // the timer was already on: no restart
    // RestartTimer takes the new start time from the clock even if the timer was already on. The
    // watchdog measures from this time.
    EXPECT_EQ(show.SlideTimerStart(), 5000u);
}

TEST_F(SlideShowTest, StartingARunningTimerKeepsItsCountdown)
{
    UseItems(3);
    Start();
    // Kept for comparison: starting the timer again 2 s later must not push this time back, or
    // repeated starts could delay the tick forever.
    const std::uint32_t due = host.TimerDue;
    host.Calls.clear();
    clock.Advance(2000);
    show.StartSlideTimer();
    EXPECT_TRUE(host.Calls.empty());
    EXPECT_EQ(host.TimerDue, due);
    show.SetTimerInterval(3000);  // a new interval restarts it
    EXPECT_EQ(host.Calls, (std::vector<std::string>{"SetTimer 1 3000"}));
}

TEST(IsFlashItemType, AcceptsTheTwoFlashTypesInAnyCase)
{
    // The type may carry a trailing zero byte or blank, and neither may hide a match. The length 5
    // is given explicitly because a view made from the literal alone would end at the zero. The
    // leading dot is required.
    const struct {
        std::string_view type;
        bool flash;
    } cases[] = {
        {".SWF", true}, {".swf", true}, {".Fla", true}, {std::string_view(".SWF\0", 5), true},
        {".SWF ", true}, {".SW", false}, {"SWF", false}, {".JPG", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsFlashItemType(c.type), c.flash) << "type '" << c.type << "'";
}

// The trace sink is a plain function without a context argument, so the texts are gathered in a
// global that the test clears before use.
std::vector<std::string> g_traces;
void CollectTrace(std::string_view text) { g_traces.emplace_back(text); }

TEST_F(SlideShowTest, FinishDuringATransitionClosesWhenTheTransitionHasEnded)
{
    g_traces.clear();
    SetTraceSink(&CollectTrace);
    UseItems(3);
    Start();
    RunUntil(7000);  // item 1's transition runs from 6000 to 10000
    ASSERT_TRUE(TransitionRunning.load());
    // The abort does not close the show at once, because a transition is still running. Its end at
    // 10000 does.
    TransitionAbort = true;  // the finish step during the transition
    host.Calls.clear();
    RunUntil(100000);
    SetTraceSink(nullptr);

    // The list is compared in full over more than 90 s, so it also proves that the show finishes
    // once and loads nothing afterwards.
    const std::vector<std::string> expected{"FinishScreenSaver 1", "DisplayExitBanner"};
    EXPECT_EQ(host.Calls, expected);
    EXPECT_EQ(std::count(g_traces.begin(), g_traces.end(), "Displaying exit banner"), 1);
    EXPECT_FALSE(show.TimerEnabled());
    EXPECT_EQ(ShownItems().size(), 2u);
}

TEST_F(SlideShowTest, TickAfterAbortFinishesInsteadOfShowing)
{
    UseItems(3);
    Start();
    TransitionAbort = true;
    host.Calls.clear();
    RunUntil(6000);
    // The tick turns the timer off before it finishes, so no second tick can finish the show
    // again. No load appears between the two calls.
    EXPECT_EQ(host.Calls, (std::vector<std::string>{"SetTimer 0 5000", "FinishScreenSaver 1"}));
    EXPECT_FALSE(show.TimerEnabled());
}

TEST_F(SlideShowTest, WatchdogFiresAMissedTick)
{
    struct Case {
        std::int32_t osVersion;
        std::uint32_t startAt;
        std::uint32_t elapsed;
        bool timerOn;
        bool fires;
    };
    // The default interval is 5000 ms, and the watchdog waits 100 ms beyond it: 5100 is not
    // enough, 5101 is. In the wrap case the clock goes from 0xFFFFF000 past zero to 1005, and
    // unsigned subtraction still gives 5101.
    const Case cases[] = {
        {-1, 1000, 5100, true, false},  // exactly interval + 100: not yet
        {-1, 1000, 5101, true, true},
        {0, 1000, 9000, true, true},
        {2, 1000, 5101, true, true},
        {3, 1000, 100000, true, false},  // newer systems keep their timers
        {7, 1000, 100000, true, false},
        {-1, 1000, 100000, false, false},
        {-1, 0, 100000, true, false},  // a start time of 0 means never started
        {-1, 0xFFFFF000u, 5101, true, true},  // across the wrap of the clock
        {-1, 0xFFFFF000u, 5000, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "os " << c.osVersion << " start " << c.startAt << " elapsed " << c.elapsed);
        TransitionRunning = false;  // a case that fired left its transition running
        FakeShowHost localHost;
        localHost.Items.assign(3, FakeItem{});
        SlideShow local(localHost);
        ShowSettings s;
        s.OSVersionCode = c.osVersion;
        local.Configure(s);
        clock.Set(c.startAt);
        local.StartShow(false);
        if (!c.timerOn)
            local.SetTimerEnabled(false);
        // The clock is moved directly and not through RunUntil, so the host delivers no tick. This
        // is the missed tick the watchdog has to make up for.
        clock.Advance(c.elapsed);
        local.Watchdog();
        // The start has shown item 0, so a tick made up by the watchdog loads item 1.
        EXPECT_EQ(localHost.Count("LoadImage 1"), c.fires ? 1 : 0);
    }
}

}  // namespace
}  // namespace lumivane

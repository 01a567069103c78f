/*
 * Drives the presentation toolbar against a real SlideShow, with a fake show host and a fake
 * window around it. A button press goes through Execute to the show and to the window, which share
 * the host's Playing flag and the global transition flags. Time comes from a virtual clock:
 * RunUntil advances it and lets timer ticks and transition ends happen in order. Unless a test
 * interferes, each item after the first has a 4 s transition and then stays for 5 s.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Clock.h"
#include "show/FakeShowHost.h"
#include "show/PresentationToolbar.h"
#include "show/SlideShow.h"
#include "trans/TransitionFlags.h"

namespace lumivane {
namespace {

using testing_show::FakeShowHost;
using testing_show::Shown;
using testing_show::ShownHow;

// The window's side of the toolbar. A wait for a transition that was told to skip lets the
// worker end it at once, as the real worker does at its next frame.
class FakePresentationHost final : public PresentationHost {
public:
    FakePresentationHost(FakeShowHost& show, SlideShow& slideShow) : m_show(show), m_slideShow(slideShow) {}

    // The flag lives in the show's fake host, so the toolbar and the SlideShow always see the same
    // playing state.
    bool PresentationPlaying() const override { return m_show.Playing; }
    void SetPresentationPlaying(bool playing) override { m_show.Playing = playing; }
    // The qualifier is needed because this member function hides the global flag of the same name.
    bool TransitionRunning() const override { return lumivane::TransitionRunning.load(); }
    void SkipTransition() override { TransitionSkip = true; }
    void WaitForTransition(int ms) override
    {
        Waits.push_back(ms);
        // A wait ends the transition only if a skip was asked for and one is pending. The running
        // flag is cleared before RestartTimer, so the show already sees the transition as over
        // when it sets up its timer.
        if (TransitionSkip.load() && m_show.TransitionPending && EndsWhenSkipped) {
            m_show.TransitionPending = false;
            lumivane::TransitionRunning = false;
            m_slideShow.RestartTimer();
        }
    }
    void StopGif() override { m_show.Calls.push_back("StopGif"); }
    void CloseSaverWindow() override { ++Closed; }
    bool CursorInsidePanel() const override { return CursorInside; }
    void HidePanel() override { PanelVisible = false; }
    void SetCursorVisible(bool visible) override { CursorVisible = visible; }
    void ActionStatesChanged() override { ++StateChanges; }

    bool EndsWhenSkipped = true;
    bool CursorInside = false;
    bool PanelVisible = true;
    bool CursorVisible = true;
    int Closed = 0;
    int StateChanges = 0;
    std::vector<int> Waits;

private:
    FakeShowHost& m_show;
    SlideShow& m_slideShow;
};

// Builds the show in presentation mode on a virtual clock that starts at 1000 ms. The transition
// flags are global, so they are reset on both sides of each test to keep a transition left running
// from reaching the next one.
class PresentationToolbarTest : public ::testing::Test {
protected:
    PresentationToolbarTest()
    {
        InstallClock(&clock);
        TransitionRunning = TransitionAbort = TransitionSkip = false;
        settings.PresentationMode = true;
    }
    ~PresentationToolbarTest() override
    {
        // The clock is a member of this fixture and is destroyed after this body, so it must be
        // uninstalled first or the global pointer would dangle.
        InstallClock(nullptr);
        TransitionRunning = TransitionAbort = TransitionSkip = false;
    }
    void Start(int items)
    {
        host.Items.assign(static_cast<std::size_t>(items), {});
        show.Configure(settings);
        show.StartShow(false);
    }
    void RunUntil(std::uint32_t t) { host.RunUntil(clock, show, t); }
    std::vector<std::int32_t> ShownItems() const
    {
        std::vector<std::int32_t> items;
        for (const Shown& s : host.ShownLog)
            items.push_back(s.Item);
        return items;
    }

    // The order of these members matters: the show refers to the host, the window to both, and the
    // toolbar to the show and window. Each must be built after what it refers to.
    VirtualClock clock{1000};
    ShowSettings settings;
    FakeShowHost host;
    SlideShow show{host};
    FakePresentationHost window{host, show};
    PresentationToolbar toolbar{show, window};
};

TEST(PresActions, FiveActionsInToolbarOrderWithTheirTexts)
{
    const auto actions = PresActions();
    ASSERT_EQ(actions.size(), 5u);
    const std::vector<std::string> captions{"&Play", "P&ause", "&Back", "&Next", "&Close"};
    const std::vector<std::string> hints{"Play", "Pause", "Back", "Next", "Close"};
    // The index doubles as the icon number and the toolbar position. Play, at 0, is the one action
    // disabled at the start, since the show begins by playing.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(actions[i].Caption, captions[i]);
        EXPECT_EQ(actions[i].Hint, hints[i]);
        EXPECT_EQ(actions[i].Icon, i);
        EXPECT_EQ(actions[i].EnabledAtStart, i != 0);
    }
    EXPECT_TRUE(SeparatorFollows(PresAction::Pause));
    EXPECT_TRUE(SeparatorFollows(PresAction::Next));
    EXPECT_FALSE(SeparatorFollows(PresAction::Play));
}

TEST_F(PresentationToolbarTest, PauseDuringATransitionEndsItAndHoldsTheItemUntilPlay)
{
    Start(4);
    RunUntil(7000);  // item 1's transition runs from 6000 to 10000
    ASSERT_TRUE(TransitionRunning.load());
    EXPECT_FALSE(toolbar.Enabled(PresAction::Play));

    toolbar.Execute(PresAction::Pause);
    EXPECT_TRUE(TransitionSkip.load());
    EXPECT_TRUE(toolbar.Enabled(PresAction::Play));
    EXPECT_FALSE(toolbar.Enabled(PresAction::Pause));
    toolbar.Execute(PresAction::Pause);  // disabled: nothing
    EXPECT_EQ(window.StateChanges, 1);

    // Over 90 s pass without a new item, so the end of the skipped transition must not set the
    // show going again while it is paused.
    RunUntil(100000);
    EXPECT_EQ(ShownItems(), (std::vector<std::int32_t>{0, 1}));

    toolbar.Execute(PresAction::Play);
    // Play asks for the next item through a 1 ms timer, so it appears at 100001. Its transition
    // ends at 104001, and 5 s later, at 109001, item 3 follows.
    RunUntil(100001);
    EXPECT_EQ(host.ShownLog.back(), (Shown{100001, 2, ShownHow::Transition}));
    RunUntil(100001 + 4000 + 5000);
    EXPECT_EQ(ShownItems(), (std::vector<std::int32_t>{0, 1, 2, 3}));
}

TEST_F(PresentationToolbarTest, BackDuringATransitionShowsTheItemBeforeTheOneComingIn)
{
    Start(5);
    RunUntil(16000);  // items 0, 1 and, from 15000, 2 (the third) coming in
    ASSERT_TRUE(TransitionRunning.load());
    toolbar.Execute(PresAction::Back);
    EXPECT_EQ(window.Waits, std::vector<int>{PresentationToolbar::kTransitionWaitStepMs});
    // Back at 16000 brings item 1 at 16001. With 4 s of transition and 5 s of display each time,
    // item 2 follows at 25001 and item 3 at 34001.
    RunUntil(16001 + 4000 + 5000 + 4000 + 5000);
    EXPECT_EQ(ShownItems(), (std::vector<std::int32_t>{0, 1, 2, 1, 2, 3}));
}

TEST_F(PresentationToolbarTest, NextWhilePausedStepsOnceAndStaysPaused)
{
    Start(3);
    toolbar.Execute(PresAction::Pause);
    toolbar.Execute(PresAction::Next);
    EXPECT_EQ(host.Count("StopGif"), 1);
    RunUntil(100000);
    EXPECT_EQ(ShownItems(), (std::vector<std::int32_t>{0, 1}));
    // The transition to item 1 has ended by now, and its end must leave the timer off because the
    // show is still paused.
    EXPECT_FALSE(show.TimerEnabled());
}

TEST_F(PresentationToolbarTest, NextGivesUpWaitingForATransitionThatDoesNotEnd)
{
    Start(3);
    RunUntil(7000);
    // The transition now ignores the skip, so the toolbar's wait runs to its limit of
    // kTransitionWaitSteps instead of hanging.
    window.EndsWhenSkipped = false;
    toolbar.Execute(PresAction::Next);
    EXPECT_EQ(window.Waits.size(), static_cast<std::size_t>(PresentationToolbar::kTransitionWaitSteps));
    // The item follows the transition as soon as it ends.
    EXPECT_EQ(show.TimerInterval(), 1);
    // The transition started at 6000 and runs its full 4 s to 10000, so the 1 ms timer brings item
    // 2 at 10001.
    RunUntil(10001);
    EXPECT_EQ(host.ShownLog.back(), (Shown{10001, 2, ShownHow::Transition}));
}

TEST_F(PresentationToolbarTest, CloseClosesTheWindow)
{
    Start(2);
    toolbar.Execute(PresAction::Close);
    EXPECT_EQ(window.Closed, 1);
}

TEST_F(PresentationToolbarTest, HideTimerKeepsThePanelWhileTheCursorRestsOnIt)
{
    // The cursor counts as resting on the panel, so the timer must hide neither the panel nor the
    // cursor. Once it has left, both go together.
    window.CursorInside = true;
    toolbar.PresPanelHideTimerTimer();
    EXPECT_TRUE(window.PanelVisible);
    EXPECT_TRUE(window.CursorVisible);
    window.CursorInside = false;
    toolbar.PresPanelHideTimerTimer();
    EXPECT_FALSE(window.PanelVisible);
    EXPECT_FALSE(window.CursorVisible);
}

TEST(PresentationKeyAction, KeysStepAndToggle)
{
    struct Case {
        int Key;
        bool Playing;
        std::optional<PresAction> Action;
    };
    // The P and pause keys depend on the playing state: P gives Pause while playing and Play while
    // paused. Unassigned keys give no action, so the caller can tell them apart from a step.
    const Case cases[] = {
        {kKeyRight, true, PresAction::Next},    {kKeyPageDown, true, PresAction::Next},
        {kKeySpace, false, PresAction::Next},   {kKeyLeft, true, PresAction::Back},
        {kKeyPageUp, false, PresAction::Back},  {kKeyP, true, PresAction::Pause},
        {kKeyP, false, PresAction::Play},       {kKeyPause, true, PresAction::Pause},
        {0x1B, true, std::nullopt},             {0x41, true, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PresentationKeyAction(c.Key, c.Playing), c.Action) << "key " << c.Key;
}

}  // namespace
}  // namespace lumivane

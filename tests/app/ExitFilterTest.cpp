/*
 * Feeds single messages to DeactivateScrSaver and checks its verdict together with what it asks of
 * its host. The verdict depends on three things: the exit settings in ExitFilterState, the global
 * flags in Modes(), and the message itself. RecordingHost carries nothing out; it counts or lists
 * the calls so that the tests can compare them afterwards. The filter also writes to the state it
 * is given, moving the cursor's start point or replacing the exit address, so steps that share one
 * state depend on their order.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/ExitFilter.h"
#include "app/ModeFlags.h"

namespace lumivane {
namespace {

class RecordingHost : public ExitFilterHost {
public:
    void ShowPresentationToolbar() override { ++ToolbarShown; }
    bool CursorInsidePresentationToolbar(Point cursor) const override { return Toolbar.Contains(cursor.X, cursor.Y); }
    void PresentationNext() override { ++NextPressed; }
    bool PresentationKey(int key) override
    {
        // Answers that the presentation took the key, whichever key it was; the list shows which
        // ones got this far.
        Keys.push_back(key);
        return true;
    }
    void SetCursorVisible(bool visible) override { CursorVisible.push_back(visible); }
    void SetWallpaperFromCurrentPicture() override { ++WallpaperSet; }
    void FinishScreenSaver(bool exit) override { Finishes.push_back(exit); }

    // Spans x from 100 and y from 100 to the corner at (200, 140), so (150, 120) is inside and
    // (10, 10) is outside.
    Rect Toolbar{100, 100, 200, 140};
    int ToolbarShown = 0;
    int NextPressed = 0;
    int WallpaperSet = 0;
    std::vector<int> Keys;
    std::vector<bool> CursorVisible;
    std::vector<bool> Finishes;
};

SaverMessage Key(SaverMessageCode code, int key) { return {code, key, {}}; }
SaverMessage Move(int x, int y) { return {SaverMessageCode::MouseMove, 0, {x, y}}; }
SaverMessage Click(SaverMessageCode code, int x = 0, int y = 0) { return {code, 0, {x, y}}; }

class ExitFilterTest : public ::testing::Test {
protected:
    // The flags are global to the process, so they are reset before and after a test; otherwise
    // presentation or suspended mode would leak into the next one.
    void SetUp() override { Modes() = ModeFlags{}; }
    void TearDown() override { Modes() = ModeFlags{}; }

    ExitFilterState AllOff()
    {
        // With every exit switched off, a test turns on just the settings it is about. The start
        // point (500, 500) is the reference from which mouse moves are measured.
        ExitFilterState state;
        state.ExitMouseMove = state.ExitMouseButton = state.ExitKeyboard = state.ExitESC = false;
        state.CursorStartPoint = {500, 500};
        return state;
    }
    RecordingHost host;
};

struct MoveCase {
    Point To;
    bool ExitMouseMove;
    bool Ends;
    bool CursorShown;
};

TEST_F(ExitFilterTest, MouseMovesBeyondFivePixelsOnlyCount)
{
    // The limit applies to each axis by itself: (505, 505) is 5 away on both and stays, (506, 500)
    // is 6 away on one and ends. The last case makes the same move with the mouse exit off, which
    // shows the cursor instead of ending.
    const MoveCase cases[] = {
        {{505, 505}, true, false, false}, {{495, 495}, true, false, false}, {{506, 500}, true, true, false},
        {{500, 494}, true, true, false},  {{506, 500}, false, false, true},
    };
    for (const MoveCase& c : cases) {
        // A fresh host and state for each case keep the single finish call and the cursor list
        // free of earlier cases.
        RecordingHost h;
        ExitFilterState state = AllOff();
        state.ExitMouseMove = c.ExitMouseMove;
        EXPECT_EQ(DeactivateScrSaver(Move(c.To.X, c.To.Y), state, h), c.Ends) << c.To.X << "," << c.To.Y;
        ASSERT_EQ(h.Finishes.size(), 1u);  // the finish step hears every verdict
        EXPECT_EQ(h.Finishes[0], c.Ends);
        EXPECT_EQ(!h.CursorVisible.empty(), c.CursorShown);
    }
}

TEST_F(ExitFilterTest, KeysButtonsAndActivationFollowTheirSettings)
{
    struct Case {
        SaverMessage Message;
        bool Keyboard, Button, Esc;
        bool Ends;
    };
    // Ordinary keys end the saver on press and on release. Escape has its own setting, which
    // answers to the press alone. Activation of another application goes by the mouse button
    // setting, not by the keyboard one, and Other ends nothing even with all three on.
    const Case cases[] = {
        {Key(SaverMessageCode::KeyDown, 0x41), true, false, false, true},
        {Key(SaverMessageCode::KeyUp, 0x41), true, false, false, true},
        {Key(SaverMessageCode::SysKeyDown, 0x41), true, false, false, true},
        {Key(SaverMessageCode::KeyDown, 0x41), false, true, true, false},
        {Key(SaverMessageCode::KeyDown, kKeyEscape), false, false, true, true},
        {Key(SaverMessageCode::KeyUp, kKeyEscape), false, false, true, false},
        {Click(SaverMessageCode::LeftButtonDown), false, true, false, true},
        {Click(SaverMessageCode::RightButtonDown), false, true, false, true},
        {Click(SaverMessageCode::MiddleButtonDown), true, false, false, false},
        {Click(SaverMessageCode::ActivateApp), false, true, false, true},
        {Click(SaverMessageCode::ActivateApp), true, false, true, false},
        {Click(SaverMessageCode::Other), true, true, true, false},
    };
    for (const Case& c : cases) {
        RecordingHost h;
        ExitFilterState state = AllOff();
        state.ExitKeyboard = c.Keyboard;
        state.ExitMouseButton = c.Button;
        state.ExitESC = c.Esc;
        EXPECT_EQ(DeactivateScrSaver(c.Message, state, h), c.Ends)
            << "message " << static_cast<int>(c.Message.Code) << " key " << c.Message.Key;
    }
}

TEST_F(ExitFilterTest, F1ChoosesItsAddressOnlyWhenItEndsTheSaver)
{
    ExitFilterState state = AllOff();
    state.ExitUrl = "https://exit.example/";
    state.F1Url = "https://help.example/";
    // Escape's setting must not let F1 through. The refused press comes first because the accepted
    // one overwrites ExitUrl in the same state.
    state.ExitESC = true;
    EXPECT_FALSE(DeactivateScrSaver(Key(SaverMessageCode::KeyDown, kKeyF1), state, host));
    EXPECT_EQ(state.ExitUrl, "https://exit.example/");

    state.ExitKeyboard = true;
    EXPECT_TRUE(DeactivateScrSaver(Key(SaverMessageCode::KeyDown, kKeyF1), state, host));
    EXPECT_EQ(state.ExitUrl, "https://help.example/");
}

TEST_F(ExitFilterTest, F2WithTheWallpaperKeyEndsNeitherOnItsPressNorOnItsRelease)
{
    ExitFilterState state = AllOff();
    state.ExitKeyboard = true;
    state.WallpaperKey = true;
    EXPECT_FALSE(DeactivateScrSaver(Key(SaverMessageCode::KeyDown, kKeyF2), state, host));
    EXPECT_EQ(host.WallpaperSet, 1);
    // Releases end the saver while ExitKeyboard is on, so F2's release has to be swallowed too, or
    // the saver would close just after setting the wallpaper. The release of another key still
    // ends it.
    EXPECT_FALSE(DeactivateScrSaver(Key(SaverMessageCode::KeyUp, kKeyF2), state, host));
    EXPECT_EQ(host.WallpaperSet, 1);
    EXPECT_TRUE(DeactivateScrSaver(Key(SaverMessageCode::KeyUp, 0x41), state, host));

    state.WallpaperKey = false;
    EXPECT_TRUE(DeactivateScrSaver(Key(SaverMessageCode::KeyDown, kKeyF2), state, host));
    EXPECT_EQ(host.WallpaperSet, 1);
}

TEST_F(ExitFilterTest, PresentationMovesShowTheToolbarAndClicksOutsideItAdvance)
{
    Modes().PresentationMode = true;
    ExitFilterState state = AllOff();
    state.ExitESC = true;
    // A move of 20 pixels is well past the limit of 5, yet here it brings up the toolbar instead
    // of counting towards an exit.
    EXPECT_FALSE(DeactivateScrSaver(Move(520, 500), state, host));
    EXPECT_EQ(host.ToolbarShown, 1);
    EXPECT_EQ(state.CursorStartPoint, (Point{520, 500}));  // the reference follows the mouse

    // A click inside the toolbar belongs to the toolbar, so it must not advance the presentation
    // as well.
    EXPECT_FALSE(DeactivateScrSaver(Click(SaverMessageCode::LeftButtonDown, 150, 120), state, host));
    EXPECT_EQ(host.NextPressed, 0);
    EXPECT_FALSE(DeactivateScrSaver(Click(SaverMessageCode::LeftButtonDown, 10, 10), state, host));
    EXPECT_EQ(host.NextPressed, 1);
    // Key presses go to the presentation (which steps on its own keys) and end nothing;
    // releases are not presses.
    EXPECT_FALSE(DeactivateScrSaver(Key(SaverMessageCode::KeyDown, 0x27), state, host));
    EXPECT_FALSE(DeactivateScrSaver(Key(SaverMessageCode::KeyUp, 0x27), state, host));
    EXPECT_EQ(host.Keys, std::vector<int>{0x27});
    // Escape still ends a presentation when its setting is on.
    EXPECT_TRUE(DeactivateScrSaver(Key(SaverMessageCode::KeyDown, kKeyEscape), state, host));
}

TEST_F(ExitFilterTest, NothingHappensWhileSuspended)
{
    Modes().Suspended = true;
    ExitFilterState state;
    EXPECT_FALSE(DeactivateScrSaver(Key(SaverMessageCode::KeyDown, kKeyEscape), state, host));
    // While suspended the filter returns before the finish step, which otherwise hears refusals as
    // well.
    EXPECT_TRUE(host.Finishes.empty());
}

}  // namespace
}  // namespace lumivane

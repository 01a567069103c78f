#include <gtest/gtest.h>

#include <QPainter>
#include <QScreen>
#include <string>
#include <vector>

#include "display/DisplayTestSupport.h"
#include "display/Screens.h"

namespace lumivane {
namespace {

// Records the calls and marks what it draws on: pixel (0,0) becomes Rgb(screen, 77, 77).
class RecordingOverlays : public AnimatedOverlayHooks {
public:
    void DrawAnimatedOverlays(Bitmap32& target, bool useDevice, int screen) override
    {
        Calls.push_back("draw " + std::to_string(screen) + (useDevice ? " device" : ""));
        if (!target.IsEmpty())
            target.SetPixel(0, 0, Rgb(static_cast<std::uint32_t>(screen), 77, 77));
    }
    void RedrawOtherScreens(bool useDevice, int exceptScreen) override
    {
        Calls.push_back("others except " + std::to_string(exceptScreen) + (useDevice ? " device" : ""));
    }
    // As in the saver, only screen 0 has a clock when asked.
    bool HasAnimatedOverlays(int screen) const override { return !OnlyScreenZero || screen == 0; }
    std::vector<std::string> Calls;
    bool OnlyScreenZero = false;
};

TEST(ScreenCountFor, AtMostFiveAndOneWhenDisabled)
{
    struct Case {
        int Monitors;
        bool Disable;
        int Expected;
    };
    const Case cases[] = {{1, false, 1}, {2, false, 2}, {5, false, 5}, {6, false, 5},
                          {2, true, 1},  {6, true, 1},  {0, false, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(ScreenCountFor(c.Monitors, c.Disable), c.Expected) << c.Monitors << " " << c.Disable;
}

// Three monitors: the primary 40 x 30, a second of the same size, a third smaller.
class ThreeScreens : public testing::Test {
protected:
    ThreeScreens()
        : monitors({Rect::FromSize(0, 0, 40, 30), Rect::FromSize(40, 0, 40, 30), Rect::FromSize(80, 0, 20, 10)})
    {
        screens.SetOverlayHooks(&overlays);
        screens.StartPrimaryScreen(&main);
        screens.DecideScreenCount(false);
        screens.AddSecondaryScreen(1, &second);
        screens.AddSecondaryScreen(2, &third);
        screens.PrepareLastFrames();
    }

    FakeMonitors monitors;
    FakeWindow main{{40, 30}};
    FakeWindow second{{40, 30}};
    FakeWindow third{{20, 10}};
    RecordingOverlays overlays;
    Screens screens;
};

// Copying the desktop is dear: it is taken only for a screen whose buffer still shows it
// when the start ends (or when something looks at it first), never for one that a picture
// covered whole before.
TEST_F(ThreeScreens, TheDesktopIsCopiedOnlyWhereNoPictureCoveredIt)
{
    std::vector<int> copied;
    SetDesktopPictureProvider([&copied](Bitmap32& picture, int index, const Rect& monitor) {
        copied.push_back(index);
        picture.SetSize(monitor.Width(), monitor.Height());
        for (int y = 0; y < picture.Height(); ++y)
            for (int x = 0; x < picture.Width(); ++x)
                picture.SetPixel(x, y, FakeMonitors::DesktopPixel(index, x, y));
        return true;
    });
    screens[0].Show(Solid(40, 30, Rgb(200, 0, 0)));
    screens[2].Show(Solid(10, 10, Rgb(0, 0, 200)));  // the desktop stays around it
    EXPECT_EQ(copied, (std::vector<int>{2}));
    screens.TakeOwedDesktops();
    screens.TakeOwedDesktops();
    EXPECT_EQ(copied, (std::vector<int>{2, 1}));

    EXPECT_EQ(screens[0].Buffer().Pixel(39, 29), Rgb(200, 0, 0));
    EXPECT_EQ(screens[1].Buffer().Pixel(39, 29), FakeMonitors::DesktopPixel(1, 39, 29));
    EXPECT_EQ(screens[2].Buffer().Pixel(5, 5), Rgb(0, 0, 200));
    EXPECT_EQ(screens[2].Buffer().Pixel(15, 5), FakeMonitors::DesktopPixel(2, 15, 5));
    EXPECT_EQ(copied.size(), 2u);
}

TEST_F(ThreeScreens, StartUpShowsEachDesktopAndPreparesRecordsThatAreNeverReady)
{
    EXPECT_EQ(screens.ScreenCount, 3);
    EXPECT_EQ(screens[0].Buffer().GetSize(), (Size{40, 30}));
    EXPECT_EQ(screens[0].Buffer().Pixel(39, 29), FakeMonitors::DesktopPixel(0, 39, 29));
    EXPECT_EQ(screens[2].Buffer().GetSize(), (Size{20, 10}));
    EXPECT_EQ(screens[2].Buffer().Pixel(5, 5), FakeMonitors::DesktopPixel(2, 5, 5));
    EXPECT_EQ(screens[0].LastFrame().GetSize(), (Size{40, 30}));
    EXPECT_EQ(screens[0].LastFrame().Pixel(0, 0), 0u);
    EXPECT_EQ(screens[2].LastFrame().GetSize(), (Size{20, 10}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(screens[i].DXRecord().Prepared);
        EXPECT_FALSE(screens[i].DXRecord().Ready);
        EXPECT_EQ(screens[i].DXRecord().ScreenIndex, i);
    }
    EXPECT_EQ(screens[2].DXRecord().Width, 20);
    EXPECT_FALSE(screens[3].DXRecord().Prepared);
    EXPECT_EQ(screens.CurrentDXScreen, 0);
    EXPECT_EQ(screens[1].Form(), &second);
    EXPECT_EQ(screens[2].Monitor(), Rect::FromSize(80, 0, 20, 10));
}

TEST_F(ThreeScreens, PicturesRotateOverTheScreens)
{
    std::vector<int> order;
    for (int picture = 0; picture < 7; ++picture)
        order.push_back(screens.AdvanceScreen());
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 0, 1, 2, 0}));
    EXPECT_EQ(screens.CurrentDXScreen, 0);
    EXPECT_EQ(screens.Target(), &screens[0]);
    screens.AdvanceScreen();
    EXPECT_EQ(screens.Target(), &screens[1]);
}

TEST(Screens, SixMonitorsGiveFiveScreensAndDisableTwoMonitorsOne)
{
    std::vector<Rect> six;
    for (int i = 0; i < 6; ++i)
        six.push_back(Rect::FromSize(i * 10, 0, 10, 10));
    FakeMonitors monitors(six);
    Screens screens;
    screens.StartPrimaryScreen(nullptr);
    screens.DecideScreenCount(false);
    EXPECT_EQ(screens.ScreenCount, 5);
    EXPECT_EQ(screens[4].Monitor(), Rect::FromSize(40, 0, 10, 10));
    screens.DecideScreenCount(true);
    EXPECT_EQ(screens.ScreenCount, 1);
    EXPECT_EQ(screens.AdvanceScreen(), 0);
    EXPECT_EQ(screens.AdvanceScreen(), 0);
}

TEST_F(ThreeScreens, NormalPaintIsTheScreenBufferAndAFormWithoutIndexPaintsNothing)
{
    EXPECT_EQ(screens.PaintSource(0), &screens[0].Buffer());
    EXPECT_EQ(screens.PaintSource(2), &screens[2].Buffer());
    FakeWindow stranger{{5, 5}};
    EXPECT_EQ(screens.PaintSecondaryScreen(&stranger), nullptr);
    EXPECT_EQ(screens.PaintSecondaryDuringTransition(&stranger), nullptr);
    EXPECT_EQ(screens.PaintSource(4), nullptr);
}

TEST_F(ThreeScreens, TransitionPaintShowsTheLastFrameWithOverlaysUntilTheFirstFrameArrives)
{
    screens.AdvanceScreen();
    screens.AdvanceScreen();  // screen 1 is the target
    screens[1].KeepLastFrame(Solid(40, 30, Rgb(1, 2, 3)), KeepPicture::LastFrameOnly);
    screens[1].Show(Solid(40, 30, Rgb(9, 9, 9)));  // the new picture, already composed
    second.Invalidations = 0;
    screens.InstallTransitionPaintHandler(1);

    const Bitmap32* shown = screens.PaintSource(1);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Pixel(5, 5), Rgb(1, 2, 3));
    EXPECT_EQ(shown->Pixel(0, 0), Rgb(1, 77, 77));  // the clock of screen 1
    EXPECT_EQ(screens[1].LastFrame().Pixel(0, 0), Rgb(1, 2, 3));  // drawn on a copy only
    EXPECT_EQ(screens.PaintSource(1)->Pixel(5, 5), Rgb(1, 2, 3));
    EXPECT_EQ(screens.PaintSource(0), &screens[0].Buffer());  // other screens unaffected

    Bitmap32 frame(40, 30);
    frame.Clear(Rgb(4, 5, 6));
    screens.CurrentDXScreen = 1;
    screens.PresentTransitionFrame(frame);
    EXPECT_EQ(second.Invalidations, 1);
    EXPECT_EQ(screens[1].Handler(), PaintHandler::Transition);
    EXPECT_EQ(screens.PaintSource(1), &screens[1].Buffer());
    EXPECT_EQ(screens[1].Buffer().Pixel(5, 5), Rgb(4, 5, 6));

    screens.RestoreNormalPaintHandlers();
    EXPECT_EQ(screens[1].Handler(), PaintHandler::Normal);
}

TEST_F(ThreeScreens, CompleteFrameStoresTheLastFrameOpaqueThenDrawsTheOverlays)
{
    screens.AdvanceScreen();
    screens[0].Background().SetSize(40, 30);
    screens[0].Background().Clear(Rgb(50, 50, 50));
    Bitmap32 frame(40, 30);
    frame.Clear(Argb(10, 100, 100, 100));

    screens.CompleteFrame(frame, false, 0);
    EXPECT_EQ(screens[0].LastFrame().Pixel(3, 3), Rgb(100, 100, 100));
    EXPECT_EQ(screens[0].LastFrame().Pixel(0, 0), Rgb(100, 100, 100));  // stored before the clock
    EXPECT_EQ(frame.Pixel(0, 0), Rgb(0, 77, 77));
    EXPECT_EQ(screens[0].Background().Pixel(3, 3), Rgb(50, 50, 50));
    EXPECT_EQ(overlays.Calls, (std::vector<std::string>{"draw 0"}));

    // With KeepPreviousPictures the finished frame becomes the background too.
    screens.KeepPreviousPictures = true;
    frame.Clear(Rgb(120, 0, 0));
    screens.CompleteFrame(frame, false, 0);
    EXPECT_EQ(screens[0].Background().Pixel(3, 3), Rgb(120, 0, 0));

    // A frame that is only shown gets the overlays and is not stored.
    frame.Clear(Rgb(7, 7, 7));
    screens.DrawAnimatedOverlays(frame, false, 0);
    EXPECT_EQ(frame.Pixel(0, 0), Rgb(0, 77, 77));
    EXPECT_EQ(screens[0].LastFrame().Pixel(3, 3), Rgb(120, 0, 0));
}

// A screen without a clock shows its last frame itself; its window goes on showing what it
// showed whatever happens to the last frame, and drawing on its buffer leaves the last
// frame clean.
TEST_F(ThreeScreens, ABufferThatShowsTheLastFrameUnchangedIsTheLastFrameItself)
{
    overlays.OnlyScreenZero = true;
    Screen& screen = screens[1];
    screen.KeepLastFrame(Solid(40, 30, Rgb(1, 2, 3)), KeepPicture::LastFrameOnly);
    second.Invalidations = 0;
    screens.ShowLastFrameWithOverlays(1);
    EXPECT_TRUE(screen.ShowsLastFrame());
    EXPECT_EQ(screens.PaintSource(1), &screen.LastFrame());
    EXPECT_EQ(second.Invalidations, 1);
    EXPECT_TRUE(overlays.Calls.empty());

    // The next picture becomes the last frame; the window still shows the old one.
    screen.KeepLastFrame(Solid(40, 30, Rgb(4, 5, 6)), KeepPicture::LastFrameOnly);
    EXPECT_FALSE(screen.ShowsLastFrame());
    EXPECT_EQ(screens.PaintSource(1)->Pixel(5, 5), Rgb(1, 2, 3));
    EXPECT_EQ(screen.LastFrame().Pixel(5, 5), Rgb(4, 5, 6));

    screen.Show(screen.LastFrame());
    EXPECT_TRUE(screen.ShowsLastFrame());
    screen.Buffer().SetPixel(5, 5, Rgb(9, 9, 9));
    EXPECT_FALSE(screen.ShowsLastFrame());
    EXPECT_EQ(screens.PaintSource(1)->Pixel(5, 5), Rgb(9, 9, 9));
    EXPECT_EQ(screens.PaintSource(1)->Pixel(6, 5), Rgb(4, 5, 6));
    EXPECT_EQ(screen.LastFrame().Pixel(5, 5), Rgb(4, 5, 6));

    // With a clock the buffer is a copy with the clock drawn on it.
    screens[0].KeepLastFrame(Solid(40, 30, Rgb(7, 7, 7)), KeepPicture::LastFrameOnly);
    screens.ShowLastFrameWithOverlays(0);
    EXPECT_FALSE(screens[0].ShowsLastFrame());
    EXPECT_EQ(screens.PaintSource(0)->Pixel(0, 0), Rgb(0, 77, 77));
    EXPECT_EQ(screens.PaintSource(0)->Pixel(5, 5), Rgb(7, 7, 7));
    EXPECT_EQ(screens[0].LastFrame().Pixel(0, 0), Rgb(7, 7, 7));
    EXPECT_EQ(overlays.Calls, (std::vector<std::string>{"draw 0"}));
}

// A frame drawn straight into the buffer is stored as CompleteFrame stores one (opaque, and
// with KeepPreviousPictures as the background) and shown from there without a copy.
TEST_F(ThreeScreens, ABufferDrawnOverBecomesTheLastFrame)
{
    overlays.OnlyScreenZero = true;
    screens.KeepPreviousPictures = true;
    Screen& screen = screens[2];
    screen.SetPlainBackground({20, 10}, Rgb(50, 50, 50));
    Bitmap32& buffer = screen.BufferToRedraw();
    ASSERT_EQ(buffer.GetSize(), (Size{20, 10}));
    buffer.Clear(Argb(10, 100, 0, 0));
    const Color32* pixels = buffer.Bits();
    screens.CompleteShownFrame(2);
    EXPECT_TRUE(screen.ShowsLastFrame());
    EXPECT_EQ(screen.LastFrame().Bits(), pixels);
    EXPECT_EQ(screen.LastFrame().Pixel(3, 3), Rgb(100, 0, 0));
    EXPECT_EQ(screen.Background().Pixel(3, 3), Rgb(100, 0, 0));
}

// A last frame of one colour holds no pixels until something looks at it, but whoever
// looks sees the colour, and what replaces it is never hidden by it.
TEST_F(ThreeScreens, ALastFrameOfOneColourReadsAsThatColourUntilReplaced)
{
    overlays.OnlyScreenZero = true;
    Screen& screen = screens[2];
    screen.ClearLastFrame(Rgb(1, 1, 1));
    screen.ShowLastFrame();
    ASSERT_NE(screens.PaintSource(2), nullptr);
    EXPECT_EQ(screens.PaintSource(2)->GetSize(), (Size{20, 10}));
    EXPECT_EQ(screens.PaintSource(2)->Pixel(19, 9), Rgb(1, 1, 1));

    // Cleared again while shown, also before the window looked: the window keeps showing
    // the old colour.
    screen.ClearLastFrame(Rgb(9, 9, 9));
    screen.ShowLastFrame();
    screen.ClearLastFrame(Rgb(2, 2, 2));
    ASSERT_NE(screens.PaintSource(2), nullptr);
    EXPECT_EQ(screens.PaintSource(2)->Pixel(3, 3), Rgb(9, 9, 9));
    EXPECT_EQ(screen.LastFrame().Pixel(3, 3), Rgb(2, 2, 2));

    // Replaced before anything looked: the new frame wins, also after a redraw of the buffer.
    screen.ClearLastFrame(Rgb(3, 3, 3));
    screen.KeepLastFrame(Solid(20, 10, Rgb(4, 4, 4)), KeepPicture::LastFrameOnly);
    EXPECT_EQ(screen.LastFrame().Pixel(3, 3), Rgb(4, 4, 4));
    screen.ClearLastFrame(Rgb(5, 5, 5));
    screen.ShowLastFrame();
    EXPECT_EQ(screen.BufferToRedraw().GetSize(), (Size{20, 10}));
    screen.BufferToRedraw().Clear(Rgb(6, 6, 6));
    screens.CompleteShownFrame(2);
    EXPECT_EQ(screen.LastFrame().Pixel(3, 3), Rgb(6, 6, 6));

    // Kept as it is, with KeepPreviousPictures: the colour, made opaque, also goes onto the
    // background.
    screen.SetPlainBackground({20, 10}, Rgb(50, 50, 50));
    screen.ClearLastFrame(Argb(0, 7, 7, 7));
    screen.KeepLastFrame(screen.LastFrame(), KeepPicture::AlsoAsBackground);
    EXPECT_EQ(screen.LastFrame().Pixel(3, 3), Rgb(7, 7, 7));
    EXPECT_EQ(screen.Background().Pixel(3, 3), Rgb(7, 7, 7));
}

TEST_F(ThreeScreens, TransitionFrameHookDrawsOnTheFrameThenRedrawsTheOtherScreens)
{
    screens.CurrentDXScreen = 2;
    Bitmap32 frame(20, 10);
    frame.Clear(0);
    screens.TransitionFrameHook(frame);
    EXPECT_EQ(overlays.Calls, (std::vector<std::string>{"draw 2 device", "others except 2 device"}));
    EXPECT_EQ(frame.Pixel(0, 0), Rgb(2, 77, 77));
}

TEST(Screens, WithoutOverlayHooksNothingIsDrawn)
{
    FakeMonitors monitors({Rect::FromSize(0, 0, 4, 4)});
    Screens screens;
    screens.StartPrimaryScreen(nullptr);
    Bitmap32 frame(4, 4);
    frame.Clear(Rgb(1, 1, 1));
    screens.TransitionFrameHook(frame);
    screens.CompleteFrame(frame, false, 0);
    EXPECT_EQ(frame.Pixel(0, 0), Rgb(1, 1, 1));
}

TEST(Screens, WithoutADesktopPictureTheFirstPaintIsBlack)
{
    FakeMonitors monitors({Rect::FromSize(0, 0, 4, 4)}, false);
    Screens screens;
    screens.StartPrimaryScreen(nullptr);
    EXPECT_EQ(screens[0].Buffer().Pixel(3, 3), Rgb(0, 0, 0));
}

TEST(Monitors, SystemListHasThePrimaryFirst)
{
    TestApplication();
    const std::vector<Rect> monitors = MonitorList();
    ASSERT_FALSE(monitors.empty());
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(monitors[0], Rect::FromSize(primary.x(), primary.y(), primary.width(), primary.height()));
    // Whatever the display server gives, the copy is opaque and has the canvas's size.
    Bitmap32 canvas(8, 8);
    canvas.Clear(0);
    CopyDesktopPicture(canvas, 0);
    EXPECT_EQ(AlphaOf(canvas.Pixel(7, 7)), 255u);
}

}  // namespace
}  // namespace lumivane

#include <gtest/gtest.h>

#include <QPainter>
#include <QScreen>
#include <string>
#include <vector>

#include "display/DisplayTestSupport.h"
#include "display/ScreenForm.h"
#include "display/Screens.h"

namespace lumivane {
namespace {

// Records the calls and marks what it draws on: pixel (0,0) becomes Rgb(screen, 77, 77).
class RecordingOverlays : public TAnimatedOverlayHooks {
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
    std::vector<std::string> Calls;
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
    TScreens screens;
};

TEST_F(ThreeScreens, StartUpShowsEachDesktopAndPreparesRecordsThatAreNeverReady)
{
    EXPECT_EQ(screens.ScreenCount, 3);
    EXPECT_EQ(screens.ScreenBuffers[0].GetSize(), (Size{40, 30}));
    EXPECT_EQ(screens.ScreenBuffers[0].Pixel(39, 29), FakeMonitors::DesktopPixel(0, 39, 29));
    EXPECT_EQ(screens.ScreenBuffers[2].GetSize(), (Size{20, 10}));
    EXPECT_EQ(screens.ScreenBuffers[2].Pixel(5, 5), FakeMonitors::DesktopPixel(2, 5, 5));
    EXPECT_EQ(screens.LastFrames[0].GetSize(), (Size{40, 30}));
    EXPECT_EQ(screens.LastFrames[0].Pixel(0, 0), 0u);
    EXPECT_EQ(screens.LastFrames[2].GetSize(), (Size{20, 10}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(screens.DXRecords[i].Prepared);
        EXPECT_FALSE(screens.DXRecords[i].Ready);
        EXPECT_EQ(screens.DXRecords[i].ScreenIndex, i);
    }
    EXPECT_EQ(screens.DXRecords[2].Width, 20);
    EXPECT_FALSE(screens.DXRecords[3].Prepared);
    EXPECT_EQ(screens.CurrentDXScreen, 0);
    EXPECT_FALSE(screens.HasOwnSurface(0));
    EXPECT_FALSE(screens.HasOwnSurface(1));
    EXPECT_TRUE(screens.HasOwnSurface(2));
}

TEST_F(ThreeScreens, PicturesRotateOverTheScreens)
{
    std::vector<int> order;
    for (int picture = 0; picture < 7; ++picture)
        order.push_back(screens.AdvanceScreen());
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 0, 1, 2, 0}));
    EXPECT_EQ(screens.CurrentDXScreen, 0);
    screens.AdvanceScreen();
    screens.SetTargetsToCurrentScreen();
    EXPECT_EQ(screens.TargetBuffer, &screens.ScreenBuffers[1]);
    EXPECT_EQ(screens.TargetForm, &second);
    EXPECT_EQ(screens.TransitionSource, &screens.LastFrames[1]);
}

TEST(Screens, SixMonitorsGiveFiveScreensAndDisableTwoMonitorsOne)
{
    std::vector<Rect> six;
    for (int i = 0; i < 6; ++i)
        six.push_back(Rect::FromSize(i * 10, 0, 10, 10));
    FakeMonitors monitors(six);
    TScreens screens;
    screens.StartPrimaryScreen(nullptr);
    screens.DecideScreenCount(false);
    EXPECT_EQ(screens.ScreenCount, 5);
    EXPECT_EQ(screens.Monitors[4], Rect::FromSize(40, 0, 10, 10));
    screens.DecideScreenCount(true);
    EXPECT_EQ(screens.ScreenCount, 1);
    EXPECT_EQ(screens.AdvanceScreen(), 0);
    EXPECT_EQ(screens.AdvanceScreen(), 0);
}

TEST_F(ThreeScreens, NormalPaintIsTheScreenBufferAndAFormWithoutIndexPaintsNothing)
{
    EXPECT_EQ(screens.PaintSource(0), &screens.ScreenBuffers[0]);
    EXPECT_EQ(screens.PaintSource(2), &screens.ScreenBuffers[2]);
    FakeWindow stranger{{5, 5}};
    EXPECT_EQ(screens.PaintSecondaryScreen(&stranger), nullptr);
    EXPECT_EQ(screens.PaintSecondaryDuringTransition(&stranger), nullptr);
    EXPECT_EQ(screens.PaintSource(4), nullptr);
}

TEST_F(ThreeScreens, TransitionPaintShowsTheLastFrameWithOverlaysUntilTheFirstFrameArrives)
{
    screens.AdvanceScreen();
    screens.AdvanceScreen();  // screen 1 is the target
    screens.SetTargetsToCurrentScreen();
    screens.LastFrames[1].Clear(Rgb(1, 2, 3));
    screens.ScreenBuffers[1].Clear(Rgb(9, 9, 9));  // the new picture, already composed
    screens.InstallTransitionPaintHandler(1);

    const Bitmap32* shown = screens.PaintSource(1);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Pixel(5, 5), Rgb(1, 2, 3));
    EXPECT_EQ(shown->Pixel(0, 0), Rgb(1, 77, 77));  // the clock of screen 1
    EXPECT_EQ(screens.LastFrames[1].Pixel(0, 0), Rgb(1, 2, 3));  // drawn on a copy only
    EXPECT_EQ(screens.PaintSource(1)->Pixel(5, 5), Rgb(1, 2, 3));
    EXPECT_EQ(screens.PaintSource(0), &screens.ScreenBuffers[0]);  // other screens unaffected

    Bitmap32 frame(40, 30);
    frame.Clear(Rgb(4, 5, 6));
    screens.CurrentDXScreen = 1;
    screens.PresentTransitionFrame(frame);
    EXPECT_EQ(second.Invalidations, 1);
    EXPECT_EQ(screens.PaintHandlerOf(1), TPaintHandler::Transition);
    EXPECT_EQ(screens.PaintSource(1), &screens.ScreenBuffers[1]);
    EXPECT_EQ(screens.ScreenBuffers[1].Pixel(5, 5), Rgb(4, 5, 6));

    screens.RestoreNormalPaintHandlers();
    EXPECT_EQ(screens.PaintHandlerOf(1), TPaintHandler::Normal);
}

TEST_F(ThreeScreens, CompleteFrameStoresTheLastFrameOpaqueThenDrawsTheOverlays)
{
    screens.AdvanceScreen();
    screens.SetTargetsToCurrentScreen();
    screens.Backgrounds[0].SetSize(40, 30);
    screens.Backgrounds[0].Clear(Rgb(50, 50, 50));
    Bitmap32 frame(40, 30);
    frame.Clear(Argb(10, 100, 100, 100));

    screens.CompleteFrame(&frame, false, 0, true);
    EXPECT_EQ(screens.LastFrames[0].Pixel(3, 3), Rgb(100, 100, 100));
    EXPECT_EQ(screens.LastFrames[0].Pixel(0, 0), Rgb(100, 100, 100));  // stored before the clock
    EXPECT_EQ(frame.Pixel(0, 0), Rgb(0, 77, 77));
    EXPECT_EQ(screens.Backgrounds[0].Pixel(3, 3), Rgb(50, 50, 50));
    EXPECT_EQ(overlays.Calls, (std::vector<std::string>{"draw 0"}));

    // With KeepPreviousPictures the finished frame becomes the background too.
    screens.KeepPreviousPictures = true;
    frame.Clear(Rgb(120, 0, 0));
    screens.CompleteFrame(&frame, false, 0, true);
    EXPECT_EQ(screens.Backgrounds[0].Pixel(3, 3), Rgb(120, 0, 0));

    // Without store only the overlays are drawn.
    frame.Clear(Rgb(7, 7, 7));
    screens.CompleteFrame(&frame, false, 0, false);
    EXPECT_EQ(screens.LastFrames[0].Pixel(3, 3), Rgb(120, 0, 0));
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
    TScreens screens;
    screens.StartPrimaryScreen(nullptr);
    Bitmap32 frame(4, 4);
    frame.Clear(Rgb(1, 1, 1));
    screens.TransitionFrameHook(frame);
    screens.CompleteFrame(&frame, false, 0, false);
    EXPECT_EQ(frame.Pixel(0, 0), Rgb(1, 1, 1));
}

TEST(Screens, WithoutADesktopPictureTheFirstPaintIsBlack)
{
    FakeMonitors monitors({Rect::FromSize(0, 0, 4, 4)}, false);
    TScreens screens;
    screens.StartPrimaryScreen(nullptr);
    EXPECT_EQ(screens.ScreenBuffers[0].Pixel(3, 3), Rgb(0, 0, 0));
}

TEST(ScreenForm, PaintsItsScreenBufferOneToOne)
{
    TestApplication();
    FakeMonitors monitors({Rect::FromSize(0, 0, 16, 8), Rect::FromSize(16, 0, 12, 6)});
    TScreens screens;
    screens.StartPrimaryScreen(nullptr);
    screens.DecideScreenCount(false);
    TScreenForm form(screens, screens.Monitors[1]);
    screens.AddSecondaryScreen(1, &form);
    EXPECT_EQ(form.ClientSize(), (Size{12, 6}));
    screens.ScreenBuffers[1].Clear(Rgb(10, 20, 30));
    screens.ScreenBuffers[1].SetPixel(11, 5, Argb(0, 200, 100, 50));  // alpha ignored
    const QImage shown = form.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), QSize(12, 6));
    EXPECT_EQ(shown.pixel(0, 0), qRgb(10, 20, 30));
    EXPECT_EQ(shown.pixel(11, 5), qRgb(200, 100, 50));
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

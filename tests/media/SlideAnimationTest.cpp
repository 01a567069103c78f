#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "common/Clock.h"
#include "common/Random.h"
#include "display/Backgrounds.h"
#include "display/Composer.h"
#include "display/PictureEffects.h"
#include "display/DisplayTestSupport.h"
#include "display/Screens.h"
#include "media/AnimationPacing.h"
#include "media/GifBuilder.h"
#include "media/SlideAnimation.h"
#include "pack/PackageWriter.h"
#include "package/PackageReader.h"
#include "platform/ImageDecoder.h"
#include "trans/TransitionFlags.h"

namespace lumivane {
namespace {

using test::MakeGif;
using test::SolidFrame;

constexpr std::uint32_t BackgroundBgr = 0x00302010;
const Color32 Background = Rgb(0x10, 0x20, 0x30);
const Color32 Red = Rgb(255, 0, 0);
const Color32 Green = Rgb(0, 255, 0);
const Color32 Blue = Rgb(0, 0, 255);
const Color32 Marker = Rgb(1, 2, 3);

// GifTimer: the pending tick, fired by the test at the time it asked for.
class FakeTimer : public AnimationTimer {
public:
    void Schedule(std::uint32_t delayMs) override { Pending = delayMs; }
    void Cancel() override { Pending.reset(); }
    std::optional<std::uint32_t> Pending;
};

// The static overlays mark pixel (0, 0); the animated ones count their drawings.
class Overlays : public SlideOverlayHooks, public AnimatedOverlayHooks {
public:
    void DrawStaticOverlays(Bitmap32& target) override { target.SetPixel(0, 0, Marker); }
    std::optional<std::uint32_t> NextAnimatedOverlayChange(std::uint32_t) const override { return NextChange; }
    void DrawAnimatedOverlays(Bitmap32&, bool, int) override { ++AnimatedDrawings; }
    bool HasAnimatedOverlays(int) const override { return Animated; }
    std::optional<std::uint32_t> NextChange;
    int AnimatedDrawings = 0;
    bool Animated = true;
};

// One 40 x 30 screen, a package built per test, the composer and the slide animation as the
// window wires them.
class SlideAnimationTest : public testing::Test {
protected:
    SlideAnimationTest() : monitors({Rect{0, 0, 40, 30}}), main({40, 30})
    {
        TestApplication();
        setenv("LUMIVANE_TEMP_DIR", temp.path().toStdString().c_str(), 1);
        InstallClock(&clock);
        TransitionAbort = false;
        TransitionRunning = false;
        screens.StartPrimaryScreen(&main);
        screens.DecideScreenCount(false);
        description.Trailer.BackgroundColor = static_cast<std::int32_t>(BackgroundBgr);
        description.Trailer.BackgroundColor2 = static_cast<std::int32_t>(BackgroundBgr);
        description.Trailer.GradientStyle = 2;
    }
    ~SlideAnimationTest() override
    {
        TransitionAbort = false;
        InstallClock(nullptr);
        unsetenv("LUMIVANE_TEMP_DIR");
    }

    void AddItem(const std::vector<std::uint8_t>& bytes, const std::string& type, std::int32_t sizeMode)
    {
        pack::ItemSource item = pack::ItemFromBytes(bytes, type);
        item.Fields.SizeMode = sizeMode;
        description.Items.push_back(item);
    }
    void AddPicture(const Bitmap32& picture, std::int32_t sizeMode)
    {
        const std::string path = temp.filePath("picture.png").toStdString();
        ASSERT_TRUE(EncodePng(picture, path));
        AddItem(pack::ReadFileBytes(path), ".PNG", sizeMode);
    }

    void Start()
    {
        const std::string path = temp.filePath("saver.scr").toStdString();
        pack::WritePackage(description, path);
        contents = ReadPackage(path);
        trailer = contents.Trailer;
        screens.KeepPreviousPictures = trailer.KeepPreviousPictures != 0;
        PrepareBackgroundColors(trailer);
        PrepareBackgrounds(screens, trailer, screens[0].FormSize(), nullptr);
        screens.PrepareLastFrames();
        screens.SetOverlayHooks(&overlays);
        composer = std::make_unique<Composer>(
            screens, trailer, ItemTables{path, contents.PackageStart, &contents.Items, &contents.ExtraItemData, &contents.Masks});
        composer->Settings = [] { return CompositionSettings{}; };
        composer->StartTransition = [this](const TransitionRequest& request) {
            oldImages.push_back(*request.OldImage);
            composer->TransitionEnded();
        };
        animation = std::make_unique<SlideAnimation>(screens, *composer, timer);
        animation->Flags = {trailer.ZoomPan != 0, trailer.ZoomRotate != 0};
        animation->SlideInterval = [this] { return interval; };
        animation->Watchdog = [this] { ++watchdogRuns; };
        animation->SetOverlays(&overlays);
        composer->SetSlideAnimation(animation.get());
    }

    // The first item of a run: shown directly, then animated.
    void ShowDirectly(int index)
    {
        composer->ShowDirectly = true;
        composer->LoadImage(index, false);
    }
    // The slide timer's tick: the animation freezes, the next item comes by a transition
    // that ends at once, and the new slide is animated.
    void NextItem(int index)
    {
        animation->StopGif();
        composer->LoadImage(index, false);
        animation->AnimateGif();
    }
    // Lets the clock run to the pending tick and fires it.
    void FireTick()
    {
        ASSERT_TRUE(timer.Pending);
        clock.Advance(*timer.Pending);
        animation->GifTimerTimer();
    }
    const Bitmap32& Shown() { return *screens.PaintSource(0); }
    // Where the red pixels are on screen.
    Rect RedArea()
    {
        const Bitmap32& frame = Shown();
        Rect area{frame.Width(), frame.Height(), 0, 0};
        for (int y = 0; y < frame.Height(); ++y)
            for (int x = 0; x < frame.Width(); ++x)
                if (frame.Pixel(x, y) == Red)
                    area = {std::min(area.Left, x), std::min(area.Top, y), std::max(area.Right, x + 1),
                            std::max(area.Bottom, y + 1)};
        return area;
    }

    QTemporaryDir temp;
    VirtualClock clock{1000};
    FakeMonitors monitors;
    FakeWindow main;
    Screens screens;
    pack::PackageDescription description;
    PackageContents contents;
    TPackageTrailer trailer;
    std::unique_ptr<Composer> composer;
    FakeTimer timer;
    Overlays overlays;
    std::unique_ptr<SlideAnimation> animation;
    std::int32_t interval = 5000;
    int watchdogRuns = 0;
    std::vector<Bitmap32> oldImages;
};

// Red 100 ms, green 200 ms, blue 300 ms, for ever; stretched over the screen.
std::vector<std::uint8_t> ThreeColourGif()
{
    return MakeGif(2, 2, {SolidFrame(2, 2, 1, 10), SolidFrame(2, 2, 2, 20), SolidFrame(2, 2, 3, 30)}, 0);
}

TEST_F(SlideAnimationTest, GifPlaysItsFramesAtTheirDelaysAndTheNextTransitionStartsFromTheFrameOnScreen)
{
    AddItem(ThreeColourGif(), ".GIF", 1);
    AddPicture(Solid(4, 4, Blue), 1);
    Start();
    ShowDirectly(0);
    ASSERT_TRUE(animation->Active());
    ASSERT_TRUE(animation->Gif());
    EXPECT_EQ(timer.Pending, 0u);
    FireTick();
    EXPECT_EQ(Shown().Pixel(20, 15), Red);
    EXPECT_EQ(Shown().Pixel(0, 0), Marker);  // the static overlays on every tick
    EXPECT_EQ(timer.Pending, 100u);           // the first frame's delay
    FireTick();
    EXPECT_EQ(Shown().Pixel(20, 15), Green);
    EXPECT_EQ(timer.Pending, 200u);
    FireTick();
    EXPECT_EQ(Shown().Pixel(20, 15), Blue);
    EXPECT_EQ(watchdogRuns, 3);
    EXPECT_EQ(overlays.AnimatedDrawings, 3);

    // Next item, 100 ms into the blue frame: the transition starts from blue.
    clock.Advance(100);
    NextItem(1);
    ASSERT_EQ(oldImages.size(), 1u);
    EXPECT_EQ(oldImages[0].Pixel(20, 15), Blue);
    EXPECT_EQ(oldImages[0].Pixel(0, 0), Marker);
    EXPECT_FALSE(animation->Gif());
}

// Every frame gets the item's picture effects, not only the first one composed.
TEST_F(SlideAnimationTest, EveryGifFrameIsMirroredLikeTheFirst)
{
    test::GifFrameSpec first = SolidFrame(2, 1, 1);
    first.Pixels = {1, 2};  // red, green
    test::GifFrameSpec second = first;
    second.Pixels = {3, 1};  // blue, red
    AddItem(MakeGif(2, 1, {first, second}, 0), ".GIF", 2);  // at (19, 14)
    description.Items.back().Fields.ItemFlags = ItemFlagMirror;
    Start();
    ShowDirectly(0);
    EXPECT_EQ(Shown().Pixel(19, 14), Green);
    FireTick();
    FireTick();
    ASSERT_EQ(animation->Gif()->GifFrameIndex(), 1);
    EXPECT_EQ(Shown().Pixel(19, 14), Red);
    EXPECT_EQ(Shown().Pixel(20, 14), Blue);
}

TEST_F(SlideAnimationTest, TruncatedGifShowsItsGoodFramesAndTheShowGoesOn)
{
    const std::vector<std::uint8_t> whole = ThreeColourGif();
    AddItem({whole.begin(), whole.end() - 6}, ".GIF", 1);
    AddPicture(Solid(4, 4, Blue), 1);
    Start();
    ShowDirectly(0);
    ASSERT_TRUE(animation->Gif());
    for (int tick = 0; tick < 8 && timer.Pending; ++tick)
        FireTick();
    NextItem(1);
    FireTick();
    EXPECT_EQ(Shown().Pixel(20, 15), Blue);
}

TEST_F(SlideAnimationTest, StillPictureWithoutAnimatedOverlaysTicksOnceThenSleeps)
{
    AddPicture(Solid(4, 4, Red), 2);
    Start();
    ShowDirectly(0);
    FireTick();
    EXPECT_EQ(timer.Pending, std::nullopt);
    // A clock wakes it at its next change.
    overlays.NextChange = clock.NowMs() + kDisplayFrameMs + 700;
    animation->RequestTick();
    FireTick();
    EXPECT_EQ(timer.Pending, 700u);
}

// A still picture is drawn once: its first tick stores the frame the final tick would, the
// surfaces it was drawn from go, and later ticks only draw the clock over it.
TEST_F(SlideAnimationTest, StillPictureIsStoredAtItsFirstTickAndKeepsNoSurfaces)
{
    AddPicture(Solid(4, 4, Red), 2);  // at (18, 13)
    AddPicture(Solid(4, 4, Blue), 2);
    Start();
    ShowDirectly(0);
    // The plain background the picture was composed over is held as its colour.
    EXPECT_EQ(composer->GifBg.Color, Background);
    EXPECT_TRUE(composer->GifBg.Pixels.IsEmpty());
    FireTick();
    EXPECT_TRUE(composer->ImageFrame.IsEmpty());
    EXPECT_TRUE(composer->GifBg.IsEmpty());
    EXPECT_TRUE(composer->MemImage.IsEmpty());
    EXPECT_EQ(screens[0].LastFrame().Pixel(20, 15), Red);
    EXPECT_EQ(screens[0].LastFrame().Pixel(0, 0), Marker);
    EXPECT_EQ(screens[0].LastFrame().Pixel(5, 5), Background);
    EXPECT_FALSE(screens[0].ShowsLastFrame());  // the clock is drawn on a copy
    EXPECT_EQ(overlays.AnimatedDrawings, 1);

    overlays.NextChange = clock.NowMs() + kDisplayFrameMs;
    animation->RequestTick();
    FireTick();
    EXPECT_EQ(overlays.AnimatedDrawings, 2);
    EXPECT_EQ(Shown().Pixel(20, 15), Red);
    const Bitmap32 stored = screens[0].LastFrame();
    NextItem(1);
    ASSERT_EQ(oldImages.size(), 1u);
    EXPECT_EQ(oldImages[0], stored);
}

TEST_F(SlideAnimationTest, StillPictureWithoutAClockIsShownFromTheLastFrameItself)
{
    overlays.Animated = false;
    AddPicture(Solid(4, 4, Red), 2);
    AddPicture(Solid(4, 4, Blue), 2);
    Start();
    ShowDirectly(0);
    FireTick();
    EXPECT_TRUE(screens[0].ShowsLastFrame());
    EXPECT_EQ(screens.PaintSource(0), &screens[0].LastFrame());
    EXPECT_EQ(Shown().Pixel(20, 15), Red);
    EXPECT_EQ(Shown().Pixel(0, 0), Marker);
    NextItem(1);
    ASSERT_EQ(oldImages.size(), 1u);
    EXPECT_EQ(oldImages[0].Pixel(20, 15), Red);
    EXPECT_EQ(Shown().Pixel(20, 15), Blue);
}

TEST_F(SlideAnimationTest, KeepPreviousPicturesKeepsTheFirstDirectlyShownPicture)
{
    description.Trailer.KeepPreviousPictures = 1;
    AddPicture(Solid(20, 10, Red), 2);  // at (10, 10)
    AddPicture(Solid(4, 4, Blue), 2);   // at (18, 13), inside the red one
    Start();
    ShowDirectly(0);
    NextItem(1);
    EXPECT_EQ(Shown().Pixel(20, 15), Blue);
    EXPECT_EQ(Shown().Pixel(12, 12), Red);
    EXPECT_EQ(Shown().Pixel(5, 5), Background);
}

TEST_F(SlideAnimationTest, ZoomMovesWithTheClockAndTheNextTransitionStartsFromItsLastState)
{
    description.Trailer.ZoomPan = 1;
    AddPicture(Solid(20, 10, Red), 2);  // at (10, 10, 30, 20)
    AddPicture(Solid(4, 4, Blue), 1);
    Start();
    RandomSeed(7);
    ShowDirectly(0);
    const SlideZoomState& zoom = animation->Zoom();
    ASSERT_EQ(zoom.ZoomStartRect, (Rect{10, 10, 30, 20}));
    const Rect end = zoom.ZoomEndRect;
    ASSERT_GT(end.Width(), 20);
    FireTick();
    EXPECT_EQ(RedArea(), (Rect{10, 10, 30, 20}));
    EXPECT_EQ(timer.Pending, kDisplayFrameMs);
    // Half way through the linear part: 2000 of 5000 ms, 0.4 of the way.
    clock.Set(zoom.ZoomStartTime + 2500 - kDisplayFrameMs);
    FireTick();
    const auto at = [&](int from, int to) { return static_cast<float>(from + 0.4 * (to - from)); };
    EXPECT_EQ(zoom.ZoomRect, (RectF{at(10, end.Left), at(10, end.Top), at(30, end.Right), at(20, end.Bottom)}));
    // The slide's end: the motion rests and the ticks stop.
    clock.Set(zoom.ZoomStartTime + 5000 - kDisplayFrameMs);
    FireTick();
    EXPECT_EQ(timer.Pending, std::nullopt);
    const Bitmap32 last = Shown();
    const Rect lastArea = RedArea();
    EXPECT_NE(lastArea, (Rect{10, 10, 30, 20}));
    clock.Advance(3000);
    NextItem(1);
    ASSERT_EQ(oldImages.size(), 1u);
    EXPECT_EQ(oldImages[0], last);
}

TEST_F(SlideAnimationTest, FinishingSaverStopsWithoutFreezing)
{
    AddItem(ThreeColourGif(), ".GIF", 1);
    Start();
    ShowDirectly(0);
    FireTick();
    FireTick();  // green on screen, red the last frame stored
    const Bitmap32 lastFrame = screens[0].LastFrame();
    TransitionAbort = true;
    animation->StopGif();
    EXPECT_FALSE(animation->Active());
    EXPECT_EQ(timer.Pending, std::nullopt);
    EXPECT_EQ(screens[0].LastFrame(), lastFrame);
}

TEST_F(SlideAnimationTest, NothingStartsDuringATransition)
{
    AddPicture(Solid(4, 4, Red), 2);
    Start();
    ShowDirectly(0);
    animation->StopGif();
    TransitionRunning = true;
    animation->AnimateGif();
    TransitionRunning = false;
    EXPECT_FALSE(animation->Active());
    EXPECT_EQ(timer.Pending, std::nullopt);
}

}  // namespace
}  // namespace lumivane

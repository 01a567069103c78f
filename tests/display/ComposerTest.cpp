#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/Clock.h"
#include "common/Random.h"
#include "common/Trace.h"
#include "display/Backgrounds.h"
#include "display/Composer.h"
#include "display/DisplayTestSupport.h"
#include "display/PictureEffects.h"
#include "display/Screens.h"
#include "media/GifBuilder.h"
#include "pack/PackageWriter.h"
#include "package/PackageReader.h"
#include "platform/ImageDecoder.h"

namespace lumivane {
namespace {

constexpr std::uint32_t BackgroundBgr = 0x00302010;  // Rgb(0x10, 0x20, 0x30)
const Color32 Background = Rgb(0x10, 0x20, 0x30);
const Color32 Red = Rgb(255, 0, 0);
const Color32 White = Rgb(255, 255, 255);

std::vector<std::string>& TraceLines()
{
    static std::vector<std::string> lines;
    return lines;
}

class RecordingOverlays : public StaticOverlayHooks {
public:
    void DrawLogo(Bitmap32&) override { Calls.push_back("logo"); }
    void DrawLabel(int picture, Bitmap32&) override { Calls.push_back("label " + std::to_string(picture)); }
    void DrawRssBox(Bitmap32&) override { Calls.push_back("rss"); }
    std::vector<std::string> Calls;
};

class RecordingMedia : public MediaHooks, public SlideAnimationHooks {
public:
    void PlayFlashItem(int index, MemoryStream& data) override
    {
        Calls.push_back("flash " + std::to_string(index) + " " + std::to_string(data.Size()));
    }
    void PlayVideoItem(int index, const std::string& workFile) override
    {
        Calls.push_back("video " + std::to_string(index));
        VideoFileExists = std::filesystem::exists(workFile);
    }
    void LoadEnterSound(int sound) override { Calls.push_back("sound " + std::to_string(sound)); }
    void LoadGif(GifAnimation&& animation) override
    {
        Calls.push_back("gif " + std::to_string(animation.Frames->FrameCount()));
    }
    void AnimateGif() override { Calls.push_back("animate"); }
    std::vector<std::string> Calls;
    bool VideoFileExists = false;
};

// The encoded bytes of a bitmap, for fixtures with pixels that tell where they came from.
pack::Bytes PngOf(const Bitmap32& bitmap, const QTemporaryDir& dir)
{
    const std::string path = dir.filePath("fixture.png").toStdString();
    EXPECT_TRUE(EncodePng(bitmap, path));
    return pack::ReadFileBytes(path);
}

// A GIF of whole frames, each a row-major list of palette indexes (by default 0 black,
// 1 red, 2 green, 3 blue); index 0 is transparent when asked.
using test::GifPalette;
pack::Bytes MakeGif(int w, int h, const std::vector<std::vector<int>>& frames, bool transparent,
                    const GifPalette& palette = test::DefaultGifPalette)
{
    std::vector<test::GifFrameSpec> gifFrames;
    for (const std::vector<int>& pixels : frames) {
        test::GifFrameSpec frame;
        frame.Width = w;
        frame.Height = h;
        frame.Pixels = pixels;
        if (transparent)
            frame.Transparent = 0;
        gifFrames.push_back(frame);
    }
    return test::MakeGif(w, h, gifFrames, 0, palette);
}


// Screens of the given sizes, a solid background, and a package built per test.
class ComposerTest : public testing::Test {
protected:
    explicit ComposerTest(std::vector<Size> monitorSizes = {{160, 90}})
        : monitors(MonitorRects(monitorSizes)), main(monitorSizes[0])
    {
        TestApplication();
        setenv("LUMIVANE_TEMP_DIR", temp.path().toStdString().c_str(), 1);
        InstallClock(&clock);
        TraceLines().clear();
        SetTraceSink([](std::string_view text) { TraceLines().emplace_back(text); });
        screens.StartPrimaryScreen(&main);
        screens.DecideScreenCount(false);
        for (std::size_t i = 1; i < monitorSizes.size(); ++i) {
            forms.push_back(std::make_unique<FakeWindow>(monitorSizes[i]));
            screens.AddSecondaryScreen(static_cast<int>(i), forms.back().get());
        }
        description.Trailer.BackgroundColor = static_cast<std::int32_t>(BackgroundBgr);
        description.Trailer.BackgroundColor2 = static_cast<std::int32_t>(BackgroundBgr);
        description.Trailer.GradientStyle = 2;
    }
    ~ComposerTest() override
    {
        SetTraceSink(nullptr);
        InstallClock(nullptr);
        unsetenv("LUMIVANE_TEMP_DIR");
    }

    static std::vector<Rect> MonitorRects(const std::vector<Size>& sizes)
    {
        std::vector<Rect> rects;
        int left = 0;
        for (Size s : sizes) {
            rects.push_back(Rect::FromSize(left, 0, s.Width, s.Height));
            left += s.Width;
        }
        return rects;
    }

    void AddPicture(const Bitmap32& picture, std::int32_t sizeMode, std::int32_t flags = 0, bool compressed = false)
    {
        pack::ItemSource item = pack::ItemFromBytes(PngOf(picture, temp), ".PNG", compressed);
        item.Fields.SizeMode = sizeMode;
        item.Fields.ItemFlags = flags;
        description.Items.push_back(item);
    }

    // Writes the package, reads it back and makes the composer, as the window does.
    void Start()
    {
        const std::string path = temp.filePath("saver.scr").toStdString();
        pack::WritePackage(description, path);
        contents = ReadPackage(path);
        trailer = contents.Trailer;
        PrepareBackgroundColors(trailer);
        PrepareBackgrounds(screens, trailer, screens[0].FormSize(), nullptr);
        screens.PrepareLastFrames();
        composer = std::make_unique<Composer>(
            screens, trailer, ItemTables{path, contents.PackageStart, &contents.Items, &contents.ExtraItemData, &contents.Masks});
        composer->Settings = [this] { return settings; };
        composer->StartTransition = [this](const TransitionRequest& request) {
            requests.push_back(request);
            newImages.push_back(*request.NewImage);
            oldImages.push_back(*request.OldImage);
        };
        composer->SetStaticOverlays(&overlays);
        composer->SetMedia(&media);
        composer->SetSlideAnimation(&media);
    }

    const Bitmap32& Shown(int screen = 0) { return *screens.PaintSource(screen); }

    QTemporaryDir temp;
    VirtualClock clock{1000};
    FakeMonitors monitors;
    FakeWindow main;
    std::vector<std::unique_ptr<FakeWindow>> forms;
    Screens screens;
    pack::PackageDescription description;
    PackageContents contents;
    TPackageTrailer trailer;
    CompositionSettings settings;
    std::unique_ptr<Composer> composer;
    RecordingOverlays overlays;
    RecordingMedia media;
    std::vector<TransitionRequest> requests;
    std::vector<Bitmap32> newImages;
    std::vector<Bitmap32> oldImages;
};

class FullHdComposer : public ComposerTest {
protected:
    FullHdComposer() : ComposerTest({{1920, 1080}}) {}
};

TEST_F(FullHdComposer, FirstPictureInModeZeroFillsItsColumnOverTheBackground)
{
    AddPicture(Solid(800, 600, Red), 0);
    Start();
    composer->ShowDirectly = true;
    composer->LoadImage(0, false);
    EXPECT_TRUE(requests.empty());
    const Bitmap32& shown = Shown();
    EXPECT_EQ(shown.Pixel(239, 540), Background);
    EXPECT_EQ(shown.Pixel(240, 0), Red);
    EXPECT_EQ(shown.Pixel(1679, 1079), Red);
    EXPECT_EQ(shown.Pixel(1680, 540), Background);
    EXPECT_EQ(composer->PictureRect, (Rect{240, 0, 1680, 1080}));
    EXPECT_EQ(screens[0].LastFrame(), screens[0].Buffer());
    EXPECT_EQ(screens.CurrentScreen, 0);
    EXPECT_EQ(composer->CurrentPicture, 0);
    EXPECT_FALSE(composer->ShowDirectly);
    EXPECT_EQ(media.Calls, (std::vector<std::string>{"animate"}));
    EXPECT_EQ(overlays.Calls, (std::vector<std::string>{"logo", "label 0", "rss"}));
    EXPECT_GE(main.Invalidations, 1);
}

struct ModeCase {
    std::int32_t SizeMode;
    Size Picture;
    Rect Expected;
};

class ComposedModes : public ComposerTest, public testing::WithParamInterface<ModeCase> {};

TEST_P(ComposedModes, PictureLandsWhereItsModeSays)
{
    const ModeCase& c = GetParam();
    AddPicture(Solid(c.Picture.Width, c.Picture.Height, Red), c.SizeMode);
    Start();
    composer->ShowDirectly = true;
    composer->LoadImage(0, false);
    EXPECT_EQ(composer->PictureRect, c.Expected);
    const Bitmap32& shown = Shown();
    const Rect visible = c.Expected.Intersected(shown.BoundsRect());
    EXPECT_EQ(shown.Pixel(visible.Left, visible.Top), Red);
    EXPECT_EQ(shown.Pixel(visible.Right - 1, visible.Bottom - 1), Red);
    if (visible.Left > 0) {
        EXPECT_EQ(shown.Pixel(visible.Left - 1, visible.Top), Background);
    }
    if (visible.Bottom < shown.Height()) {
        EXPECT_EQ(shown.Pixel(visible.Left, visible.Bottom), Background);
    }
}

// Screen 160 x 90.
INSTANTIATE_TEST_SUITE_P(Modes, ComposedModes,
                         testing::Values(ModeCase{0, {80, 60}, {20, 0, 140, 90}},
                                         ModeCase{1, {80, 60}, {0, 0, 160, 90}},
                                         ModeCase{2, {40, 30}, {60, 30, 100, 60}},
                                         ModeCase{2, {300, 200}, {-70, -55, 230, 145}},
                                         ModeCase{4, {40, 30}, {60, 30, 100, 60}},
                                         ModeCase{4, {300, 200}, {12, 0, 147, 90}},
                                         ModeCase{6, {80, 60}, {0, -15, 160, 105}}));

// A JPEG of w x h whose colour runs from black at the left to red at the right.
pack::Bytes RedRampJpeg(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 255 / (w - 1), 0, 0));
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(95);
    EXPECT_TRUE(writer.write(image));
    return {encoded.begin(), encoded.end()};
}

struct JpegCase {
    std::int32_t SizeMode;
    Rect Expected;
    Size Decoded;
};

class LargeJpegModes : public ComposerTest, public testing::WithParamInterface<JpegCase> {};

// An 800 x 600 JPEG on the 160 x 90 screen is decoded no larger than it is shown, but
// placed by its own size.
TEST_P(LargeJpegModes, AreDecodedAtTheShownScaleAndPlacedByTheirOwnSize)
{
    const JpegCase c = GetParam();
    pack::ItemSource item = pack::ItemFromBytes(RedRampJpeg(800, 600), ".JPG");
    item.Fields.SizeMode = c.SizeMode;
    description.Items.push_back(item);
    Start();
    composer->ShowDirectly = true;
    composer->LoadImage(0, false);
    EXPECT_EQ(composer->PictureRect, c.Expected);
    EXPECT_EQ(composer->PictureSize, (Size{800, 600}));
    EXPECT_EQ(composer->MemImage.GetSize(), c.Decoded);
    // The ramp still runs from black to red across the placed rectangle.
    const Bitmap32& shown = Shown();
    const Rect visible = c.Expected.Intersected(shown.BoundsRect());
    const int y = (visible.Top + visible.Bottom) / 2;
    EXPECT_LT(RedOf(shown.Pixel(visible.Left, y)), RedOf(shown.Pixel(visible.Right - 1, y)));
    // Pixel for pixel the decoded picture stretched into its place over the background, also
    // where the place reaches past the screen's edges.
    Bitmap32 expected(shown.Width(), shown.Height());
    expected.Clear(Background);
    Bitmap32 decoded = composer->MemImage;
    BlendStretchDraw(decoded, expected, c.Expected, StretchResult::Blend, SourceAlpha::Keep, nullptr);
    EXPECT_EQ(shown, expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, LargeJpegModes,
                         testing::Values(JpegCase{0, {20, 0, 140, 90}, {200, 150}},
                                         JpegCase{1, {0, 0, 160, 90}, {200, 150}},
                                         JpegCase{2, {-320, -255, 480, 345}, {800, 600}},
                                         JpegCase{4, {20, 0, 140, 90}, {200, 150}},
                                         JpegCase{6, {0, -15, 160, 105}, {200, 150}}));

TEST_F(ComposerTest, PictureReadAheadComposesTheSameFrame)
{
    for (int i = 0; i < 2; ++i) {
        pack::ItemSource item = pack::ItemFromBytes(RedRampJpeg(800, 600), ".JPG", i == 1);
        item.Fields.SizeMode = 0;
        description.Items.push_back(item);
    }
    AddPicture(Solid(40, 30, Red), 2);
    Start();
    composer->ShowDirectly = true;
    composer->LoadImage(0, false);
    const Bitmap32 direct = Shown();

    // Read ahead for the item that comes: the same frame.
    composer->PrefetchItem(1);
    composer->ShowDirectly = true;
    composer->LoadImage(1, false);
    EXPECT_EQ(Shown(), direct);
    EXPECT_EQ(composer->CurrentPicture, 1);

    // Read ahead for another item than the one that comes: dropped, the item is read as usual.
    composer->PrefetchItem(0);
    composer->ShowDirectly = true;
    composer->LoadImage(2, false);
    EXPECT_EQ(composer->PictureRect, (Rect{60, 30, 100, 60}));
    EXPECT_EQ(composer->PictureSize, (Size{40, 30}));
    composer->PrefetchItem(0);
    composer->ShowDirectly = true;
    composer->LoadImage(0, false);
    EXPECT_EQ(Shown(), direct);
}

TEST_F(ComposerTest, SettingStretchAppliesWhenTheItemSaysMinusOne)
{
    AddPicture(Solid(40, 30, Red), -1);
    Start();
    settings.Stretch = 1;
    composer->ShowDirectly = true;
    composer->LoadImage(0, false);
    EXPECT_EQ(composer->PictureRect, (Rect{0, 0, 160, 90}));
}

TEST_F(ComposerTest, RandomPlacementStaysOnTheScreen)
{
    AddPicture(Solid(40, 30, Red), 3);
    Start();
    RandomSeed(4);
    for (int round = 0; round < 10; ++round) {
        composer->LoadImage(0, false);
        EXPECT_GE(composer->PictureRect.Left, 0);
        EXPECT_LE(composer->PictureRect.Right, 160);
        EXPECT_GE(composer->PictureRect.Top, 0);
        EXPECT_LE(composer->PictureRect.Bottom, 90);
    }
}

TEST_F(ComposerTest, ItemFlagsMirrorFlipAndGrayscaleThePicture)
{
    // 2 x 2, unscaled in mode 2 at (79, 44): red top-left, green top-right, blue bottom-left.
    Bitmap32 picture(2, 2);
    picture.SetPixel(0, 0, Rgb(255, 0, 0));
    picture.SetPixel(1, 0, Rgb(0, 255, 0));
    picture.SetPixel(0, 1, Rgb(0, 0, 255));
    picture.SetPixel(1, 1, Rgb(9, 9, 9));
    AddPicture(picture, 2, ItemFlagMirror);
    AddPicture(picture, 2, ItemFlagFlip);
    AddPicture(picture, 2, ItemFlagGrayscale);
    Start();
    composer->ShowDirectly = true;
    composer->LoadImage(0, false);
    EXPECT_EQ(Shown().Pixel(79, 44), Rgb(0, 255, 0));
    composer->ShowDirectly = true;
    composer->LoadImage(1, false);
    EXPECT_EQ(Shown().Pixel(79, 44), Rgb(0, 0, 255));
    composer->ShowDirectly = true;
    composer->LoadImage(2, false);
    EXPECT_EQ(Shown().Pixel(79, 44), Rgb(26, 26, 26));
    EXPECT_EQ(Shown().Pixel(80, 44), Rgb(153, 153, 153));
    EXPECT_EQ(Shown().Pixel(79, 45), Rgb(76, 76, 76));
}

TEST_F(ComposerTest, WhiteFrameSurroundsThePictureAndTheImageFrame)
{
    AddPicture(Solid(40, 30, Red), 2, ItemFlagWhiteFrame);
    Start();
    composer->ShowDirectly = true;
    composer->LoadImage(0, false);
    // The picture at (60, 30)-(100, 60); the frame 20 pixels round it.
    EXPECT_EQ(Shown().Pixel(40, 10), White);
    EXPECT_EQ(Shown().Pixel(39, 10), Background);
    EXPECT_EQ(Shown().Pixel(59, 45), White);
    EXPECT_EQ(Shown().Pixel(60, 45), Red);
    EXPECT_EQ(Shown().Pixel(119, 79), White);
    EXPECT_EQ(Shown().Pixel(120, 79), Background);
    EXPECT_EQ(composer->PictureRect, (Rect{40, 10, 120, 80}));
    EXPECT_EQ(composer->ImageFrame.GetSize(), (Size{80, 70}));
    EXPECT_EQ(composer->ImageFrame.Pixel(0, 0), White);
    EXPECT_EQ(composer->ImageFrame.Pixel(20, 20), Red);
}

TEST_F(ComposerTest, ZoomRotateLeavesATransparentRingRoundTheImageFrame)
{
    AddPicture(Solid(40, 30, Red), 2);
    description.Trailer.ZoomRotate = 1;
    Start();
    composer->LoadImage(0, false);
    EXPECT_EQ(composer->ImageFrame.GetSize(), (Size{42, 32}));
    EXPECT_EQ(composer->ImageFrame.Pixel(0, 0), 0u);
    EXPECT_EQ(composer->ImageFrame.Pixel(1, 1), Red);
    EXPECT_EQ(composer->PictureRect, (Rect{60, 30, 100, 60}));
}

TEST_F(ComposerTest, TransparentPngShowsTheBackgroundThroughAndOpaqueFormatsDoNot)
{
    Bitmap32 picture = Solid(40, 30, Red);
    picture.SetPixel(0, 0, Argb(0, 0, 255, 0));
    AddPicture(picture, 2);
    pack::ItemSource bmp = pack::ItemFromBytes(pack::MakePicture(40, 30, 0xFFFF0000u, "BMP"), ".BMP");
    bmp.Fields.SizeMode = 2;
    description.Items.push_back(bmp);
    Start();
    composer->ShowDirectly = true;
    composer->LoadImage(0, false);
    EXPECT_EQ(Shown().Pixel(60, 30), Background);
    EXPECT_EQ(Shown().Pixel(61, 30), Red);
    composer->ShowDirectly = true;
    composer->LoadImage(1, false);
    EXPECT_EQ(Shown().Pixel(60, 30), Red);
    EXPECT_EQ(AlphaOf(composer->MemImage.Pixel(0, 0)), 255u);
}

TEST_F(ComposerTest, MaskCutsThePictureAndAMissingMaskLeavesItWhole)
{
    // Left half of the mask blue 255 (keep), right half 0 (cut).
    Bitmap32 mask(40, 30);
    mask.Clear(Rgb(0, 0, 0));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 20; ++x)
            mask.SetPixel(x, y, Rgb(0, 0, 255));
    description.Masks.push_back(pack::MaskFromBytes(PngOf(mask, temp), 1, true));
    AddPicture(Solid(40, 30, Red), 2);
    description.Items.back().Fields.MaskIndex = 0;
    AddPicture(Solid(40, 30, Red), 2);
    description.Items.back().Fields.MaskIndex = 5;  // no such mask
    Start();
    composer->ShowDirectly = true;
    composer->LoadImage(0, false);
    EXPECT_EQ(Shown().Pixel(65, 40), Red);
    EXPECT_EQ(Shown().Pixel(95, 40), Background);
    EXPECT_EQ(composer->MaskImage.GetSize(), (Size{40, 30}));
    composer->ShowDirectly = true;
    composer->LoadImage(1, false);
    EXPECT_EQ(Shown().Pixel(95, 40), Red);
    EXPECT_TRUE(composer->MaskImage.IsEmpty());
}

TEST_F(ComposerTest, LaterPicturesStartATransitionFromTheScreensLastFrame)
{
    AddPicture(Solid(160, 90, Red), 1, 0, true);
    AddPicture(Solid(160, 90, Rgb(0, 0, 255)), 1);
    description.Items.back().Fields.ItemEffects = "\x05\x06";
    description.Items.back().Fields.ItemEffectSpeed = 9;
    description.Items.back().Fields.EnterSoundIndex = 2;
    Start();
    settings.Effect = "\x01";
    settings.EffectSpeed = 3;
    composer->ShowDirectly = true;
    composer->LoadImage(0, false);
    composer->LoadImage(0, false);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Screen, 0);
    EXPECT_EQ(requests[0].EffectList, "\x01");
    EXPECT_EQ(requests[0].Speed, 3);
    EXPECT_EQ(oldImages[0].Pixel(5, 5), Red);
    EXPECT_EQ(newImages[0].Pixel(5, 5), Red);
    EXPECT_EQ(screens[0].Handler(), PaintHandler::DuringTransition);

    // The item's own effects, its enter sound; the last frame is still the old picture
    // until the transition ends.
    composer->LoadImage(1, false);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].EffectList, "\x05\x06");
    EXPECT_EQ(requests[1].Speed, 9);
    EXPECT_EQ(newImages[1].Pixel(5, 5), Rgb(0, 0, 255));
    EXPECT_EQ(screens[0].LastFrame().Pixel(5, 5), Red);
    EXPECT_EQ(media.Calls.back(), "sound 2");
    composer->TransitionEnded();
    EXPECT_EQ(screens[0].LastFrame().Pixel(5, 5), Rgb(0, 0, 255));

    settings.Mute = true;
    media.Calls.clear();
    composer->LoadImage(1, false);
    EXPECT_TRUE(media.Calls.empty());
}

TEST_F(ComposerTest, ATransitionThatCannotStartStillLeavesTheNewFrameAsTheLastFrame)
{
    AddPicture(Solid(160, 90, Red), 1);
    AddPicture(Solid(160, 90, Rgb(0, 0, 255)), 1);
    Start();
    // The window reports the end at once when no worker started.
    composer->StartTransition = [this](const TransitionRequest&) { composer->TransitionEnded(); };
    composer->ShowDirectly = true;
    composer->LoadImage(0, false);
    composer->LoadImage(1, false);
    EXPECT_EQ(screens[0].LastFrame().Pixel(5, 5), Rgb(0, 0, 255));
    EXPECT_EQ(Shown().Pixel(5, 5), Rgb(0, 0, 255));
}

TEST(TransitionSpeed, AnItemSpeedOutsideOneToTenIsTheSaversOwn)
{
    struct Case {
        std::int32_t Item, General, Expected;
    };
    const Case cases[] = {{9, 3, 9},  {1, 10, 1},  {10, 1, 10}, {-1, 3, 3}, {0, 3, 3},
                          {11, 3, 3}, {-7, 10, 10}, {0, 0, 4},   {-1, 11, 4}, {5, -3, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(TransitionSpeed(c.Item, c.General), c.Expected) << c.Item << " " << c.General;
}

TEST_F(ComposerTest, AnItemWithSpeedZeroKeepsItsEffectsAtTheSaversSpeed)
{
    AddPicture(Solid(160, 90, Red), 1);
    description.Items.back().Fields.ItemEffects = "\x07";
    description.Items.back().Fields.ItemEffectSpeed = 0;
    Start();
    settings.Effect = "\x01";
    settings.EffectSpeed = 6;
    composer->ShowDirectly = true;
    composer->LoadImage(0, false);
    composer->LoadImage(0, false);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].EffectList, "\x07");
    EXPECT_EQ(requests[0].Speed, 6);
}

TEST_F(ComposerTest, GifItemsStillTransparentOpaqueAndAnimated)
{
    // Still and transparent: index 0 shows the background.
    description.Items.push_back(pack::ItemFromBytes(MakeGif(2, 1, {{0, 1}}, true), ".GIF"));
    // Still and opaque: index 0 is black.
    description.Items.push_back(pack::ItemFromBytes(MakeGif(2, 1, {{0, 1}}, false), ".GIF"));
    // Two frames, with the white-frame flag that animated GIFs never get.
    description.Items.push_back(pack::ItemFromBytes(MakeGif(2, 1, {{2, 1}, {1, 2}}, false), ".GIF"));
    for (pack::ItemSource& item : description.Items)
        item.Fields.SizeMode = 2;
    description.Items.back().Fields.ItemFlags = ItemFlagWhiteFrame;
    Start();
    composer->ShowDirectly = true;
    composer->LoadImage(0, false);
    EXPECT_EQ(Shown().Pixel(79, 44), Background);
    EXPECT_EQ(Shown().Pixel(80, 44), Red);
    EXPECT_EQ(composer->MemImage.Pixel(0, 0), Argb(0, 0x10, 0x20, 0x30));  // background colour, transparent
    composer->ShowDirectly = true;
    composer->LoadImage(1, false);
    EXPECT_EQ(Shown().Pixel(79, 44), Rgb(0, 0, 0));
    EXPECT_TRUE(std::none_of(media.Calls.begin(), media.Calls.end(),
                             [](const std::string& c) { return c.rfind("gif", 0) == 0; }));
    composer->ShowDirectly = true;
    composer->LoadImage(2, false);
    EXPECT_EQ(media.Calls.back(), "animate");
    EXPECT_EQ(media.Calls[media.Calls.size() - 2], "gif 2");
    EXPECT_EQ(Shown().Pixel(79, 44), Rgb(0, 255, 0));
    EXPECT_EQ(Shown().Pixel(78, 44), Background);  // no white frame
    EXPECT_EQ(composer->ImageFrame.GetSize(), (Size{2, 1}));
}

TEST_F(ComposerTest, EveryGifEntryOfTheTransparentColourIsTransparent)
{
    // Entry 3 has the transparent entry's colour (black): its pixels are transparent too.
    const GifPalette palette = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0};
    description.Items.push_back(pack::ItemFromBytes(MakeGif(3, 1, {{0, 3, 1}}, true, palette), ".GIF"));
    description.Items.back().Fields.SizeMode = 2;  // unchanged size, centred: (78, 44) .. (81, 45)
    Start();
    composer->ShowDirectly = true;
    composer->LoadImage(0, false);
    EXPECT_EQ(Shown().Pixel(78, 44), Background);
    EXPECT_EQ(Shown().Pixel(79, 44), Background);
    EXPECT_EQ(Shown().Pixel(80, 44), Red);
}

TEST_F(ComposerTest, AnUndecodableItemIsSkippedAndShowsNothing)
{
    description.Items.push_back(pack::ItemFromBytes({1, 2, 3, 4}, ".PNG"));
    description.Items.push_back(pack::ItemFromBytes({1, 2, 3, 4}, ".XYZ"));
    // A type no picture format claims fails even when its bytes are a picture.
    description.Items.push_back(pack::ItemFromBytes(PngOf(Solid(40, 30, Red), temp), ".XYZ"));
    Start();
    const Bitmap32 before = Shown();
    composer->ShowDirectly = true;
    composer->LoadImage(0, false);
    composer->LoadImage(1, false);
    composer->LoadImage(2, false);
    composer->LoadImage(7, false);
    EXPECT_EQ(Shown(), before);
    EXPECT_TRUE(requests.empty());
    EXPECT_FALSE(composer->ShowDirectly);
    EXPECT_EQ(composer->CurrentPicture, -1);
    // The work file of the item read through a file is gone.
    EXPECT_FALSE(std::filesystem::exists(temp.filePath("SSIMG.XYZ").toStdString()));
}

TEST_F(ComposerTest, KnownPictureTypesDecodeByContent)
{
    // A PNG stored as ".JPG" still shows; a type the decoders know by extension (".PPM")
    // is decoded from its work file.
    AddPicture(Solid(40, 30, Red), 2);
    description.Items.back().Fields.Type = ".JPG";
    const std::string ppm = "P6\n2 1\n255\n";
    pack::Bytes bytes(ppm.begin(), ppm.end());
    bytes.insert(bytes.end(), {0, 0, 255, 0, 0, 255});
    description.Items.push_back(pack::ItemFromBytes(bytes, ".PPM"));
    description.Items.back().Fields.SizeMode = 2;
    Start();
    composer->ShowDirectly = true;
    composer->LoadImage(0, false);
    EXPECT_EQ(Shown().Pixel(70, 40), Red);
    composer->ShowDirectly = true;
    composer->LoadImage(1, false);
    EXPECT_EQ(Shown().Pixel(79, 44), Rgb(0, 0, 255));
    EXPECT_FALSE(std::filesystem::exists(temp.filePath("SSIMG.PPM").toStdString()));
}

TEST_F(ComposerTest, PicturesDecodedFromMemoryNeedNoTemporaryFolder)
{
    AddPicture(Solid(40, 30, Red), 2);
    description.Items.push_back(pack::ItemFromBytes({1, 2, 3}, ".PPM"));
    Start();
    // The temporary folder is a plain file: nothing can be written there.
    const std::string blocked = temp.filePath("blocked").toStdString();
    { std::ofstream(blocked) << "x"; }
    setenv("LUMIVANE_TEMP_DIR", blocked.c_str(), 1);
    composer->ShowDirectly = true;
    composer->LoadImage(0, false);
    EXPECT_EQ(Shown().Pixel(70, 40), Red);
    composer->LoadImage(1, false);  // needs a work file: skipped
    EXPECT_EQ(composer->CurrentItem, 0);
}

TEST_F(ComposerTest, AnOutsideFileReplacesThePackageData)
{
    AddPicture(Solid(40, 30, Red), 2);
    Start();
    const std::string outside = temp.filePath("update.png").toStdString();
    ASSERT_TRUE(EncodePng(Solid(40, 30, Rgb(0, 200, 0)), outside));
    contents.ExtraItemData[0].FileName = outside;
    composer->ShowDirectly = true;
    composer->LoadImage(0, false);
    EXPECT_EQ(Shown().Pixel(70, 40), Rgb(0, 200, 0));
    EXPECT_FALSE(std::filesystem::exists(temp.filePath("SSIMG.PNG").toStdString()));
}

TEST_F(ComposerTest, FlashAndVideoItemsBranchOffWithoutTurningTheScreens)
{
    description.Items.push_back(pack::ItemFromBytes({7, 7, 7, 7, 7}, ".SWF", true));
    description.Items.push_back(pack::ItemFromBytes({1, 2, 3}, ".AVI"));
    Start();
    composer->LoadImage(0, false);
    composer->LoadImage(1, false);
    EXPECT_EQ(media.Calls, (std::vector<std::string>{"flash 0 5", "video 1"}));
    EXPECT_TRUE(media.VideoFileExists);
    EXPECT_EQ(screens.CurrentScreen, -1);
    EXPECT_TRUE(requests.empty());
}

// A BMP announcing width x height at 32 bits a pixel, followed by `pixelBytes` zero bytes.
pack::Bytes BmpBomb(std::int32_t width, std::int32_t height, std::size_t pixelBytes)
{
    pack::Bytes bmp(54 + pixelBytes, 0);
    auto put = [&bmp](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bmp[at + std::size_t(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put(10, 54);
    put(14, 40);
    put(18, static_cast<std::uint32_t>(width));
    put(22, static_cast<std::uint32_t>(height));
    bmp[26] = 1;
    bmp[28] = 32;
    return bmp;
}

// A small zlib stream that claims, or inflates to, a picture no decoder takes is refused
// before it is inflated: by the claimed size before anything is read, by the picture's
// header after the first kilobytes. The reads are seen through the cancellation check,
// which is polled before every chunk.
TEST_F(ComposerTest, PictureBombsAreRefusedBeforeTheyAreInflated)
{
    // 8 MiB of pixels behind a header of 20000 x 10000 (800 MB decoded).
    description.Items.push_back(pack::ItemFromBytes(BmpBomb(20000, 10000, 8 << 20), ".BMP", true));
    // A few bytes claiming 2 GiB.
    description.Items.push_back(pack::ItemFromBytes(PngOf(Solid(40, 30, Red), temp), ".PNG", true));
    description.Items.back().Overrides["Size"] = 0x7FFFFFFF;
    // The same header bomb as a picture that only a work file can hold, and as a mask.
    description.Items.push_back(pack::ItemFromBytes(BmpBomb(20000, 10000, 8 << 20), ".PPM", true));
    description.Masks.push_back(pack::MaskFromBytes(BmpBomb(20000, 10000, 8 << 20), 0, true));
    AddPicture(Solid(40, 30, Red), 2);
    description.Items.back().Fields.MaskIndex = 0;
    Start();
    int polls = 0;
    composer->ReadCancelled = [&polls] {
        ++polls;
        return false;
    };
    const Bitmap32 before = Shown();
    for (int item = 0; item < 3; ++item) {
        SCOPED_TRACE(item);
        polls = 0;
        composer->ShowDirectly = true;
        composer->LoadImage(item, false);
        EXPECT_EQ(composer->CurrentItem, -1);
        EXPECT_EQ(Shown(), before);
        // A whole read would poll at every one of its sixteen chunks.
        EXPECT_LE(polls, 1);
    }
    EXPECT_FALSE(std::filesystem::exists(temp.filePath("SSIMG.PPM").toStdString()));

    // The picture whose mask is refused shows unmasked.
    polls = 0;
    composer->ShowDirectly = true;
    composer->LoadImage(3, false);
    EXPECT_EQ(composer->CurrentItem, 3);
    EXPECT_EQ(Shown().Pixel(60, 35), Red);
    EXPECT_LE(polls, 2);
}

// The read of an item can be called off between its chunks (the saver is to end): the
// item is skipped, nothing of it is played or shown, and its work file is gone.
TEST_F(ComposerTest, AnItemWhoseReadIsCalledOffIsSkipped)
{
    description.Items.push_back(pack::ItemFromBytes(pack::Bytes(4 << 20, 0x11), ".AVI", true));
    AddPicture(Solid(40, 30, Red), 2, 0, true);
    Start();
    const std::string workFile = temp.filePath("SSIMG.AVI").toStdString();
    for (const int item : {0, 1}) {
        SCOPED_TRACE(item);
        int polls = 0;
        composer->ReadCancelled = [&polls] { return ++polls == 2; };
        composer->ShowDirectly = true;
        composer->LoadImage(item, false);
        EXPECT_EQ(polls, item == 0 ? 2 : 1);  // the picture is read in one chunk
        EXPECT_EQ(composer->CurrentItem, item == 0 ? -1 : 1);
    }
    // The picture, read before the check said no, was shown; the clip never reached its
    // player.
    EXPECT_EQ(media.Calls, (std::vector<std::string>{"animate"}));
    EXPECT_FALSE(std::filesystem::exists(workFile));

    // Not called off, the clip arrives whole in its work file for the player.
    composer->ReadCancelled = [] { return false; };
    composer->LoadImage(0, false);
    EXPECT_EQ(media.Calls.back(), "video 0");
    EXPECT_EQ(std::filesystem::file_size(workFile), std::uintmax_t(4) << 20);
}

TEST_F(ComposerTest, DesktopStartShowsTheDesktopAndNotThePicture)
{
    AddPicture(Solid(160, 90, Red), 1);
    description.Items.back().Fields.EnterSoundIndex = 0;
    Start();
    composer->ShowDirectly = true;
    composer->LoadImage(0, true);
    EXPECT_EQ(Shown().Pixel(17, 9), FakeMonitors::DesktopPixel(0, 17, 9));
    EXPECT_EQ(screens[0].LastFrame().Pixel(17, 9), FakeMonitors::DesktopPixel(0, 17, 9));
    EXPECT_EQ(screens.CurrentScreen, -1);
    EXPECT_EQ(media.Calls, (std::vector<std::string>{"animate"}));
    // The first tick shows the item with a transition over the desktop.
    composer->LoadImage(0, false);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(oldImages[0].Pixel(17, 9), FakeMonitors::DesktopPixel(0, 17, 9));
    EXPECT_EQ(newImages[0].Pixel(17, 9), Red);
}

TEST_F(ComposerTest, TimingLinesGoToTrace)
{
    AddPicture(Solid(40, 30, Red), 2);
    Start();
    composer->LoadImage(0, false);
    auto has = [](const std::string& prefix) {
        return std::any_of(TraceLines().begin(), TraceLines().end(),
                           [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    };
    EXPECT_TRUE(has("Time taken to draw overlays: 0"));
    EXPECT_TRUE(has("Time taken to end LoadImage: 0"));
}

// The primary 160 x 90, a second monitor of the same size and a third of another size.
class MultiScreenComposer : public ComposerTest {
protected:
    MultiScreenComposer() : ComposerTest({{160, 90}, {160, 90}, {80, 40}}) {}
};

TEST_F(MultiScreenComposer, FirstFrameReachesEveryScreenAndPicturesRotate)
{
    AddPicture(Solid(160, 90, Red), 1);
    Start();
    ASSERT_EQ(screens.ScreenCount, 3);
    composer->ShowDirectly = true;
    composer->LoadImage(0, false);
    // The picture goes to screen 0; every other screen, of the primary's size or not,
    // shows its own background.
    EXPECT_EQ(Shown(0).Pixel(5, 5), Red);
    EXPECT_EQ(Shown(1).Pixel(5, 5), Background);
    EXPECT_EQ(screens[1].LastFrame().Pixel(5, 5), Background);
    EXPECT_EQ(Shown(2).GetSize(), (Size{80, 40}));
    EXPECT_EQ(Shown(2).Pixel(5, 5), Background);
    EXPECT_EQ(forms[1]->Invalidations, 1);

    std::vector<int> targets;
    for (int i = 0; i < 4; ++i) {
        composer->LoadImage(0, false);
        targets.push_back(requests.back().Screen);
    }
    EXPECT_EQ(targets, (std::vector<int>{1, 2, 0, 1}));
    // The picture for screen 2 was composed at screen 2's size.
    EXPECT_EQ(newImages[1].GetSize(), (Size{80, 40}));
    EXPECT_EQ(newImages[1].Pixel(79, 39), Red);
}

TEST_F(MultiScreenComposer, AScreenOfThePrimarysSizeIsComposedOverItsOwnDesktop)
{
    AddPicture(Solid(20, 10, Red), 2);  // unchanged size, centred: the corners show the background
    description.Trailer.DesktopBackground = 1;
    Start();
    composer->ShowDirectly = true;
    composer->LoadImage(0, false);  // screen 0
    composer->LoadImage(0, false);  // screen 1, of the primary's size
    ASSERT_EQ(requests.back().Screen, 1);
    EXPECT_EQ(newImages.back().Pixel(0, 0), FakeMonitors::DesktopPixel(1, 0, 0));
    EXPECT_EQ(newImages.back().Pixel(159, 89), FakeMonitors::DesktopPixel(1, 159, 89));
    EXPECT_EQ(newImages.back().Pixel(75, 45), Red);
}

TEST_F(MultiScreenComposer, KeptPicturesStayOnTheScreenThatShowedThem)
{
    const Color32 Blue = Rgb(0, 0, 255);
    AddPicture(Solid(20, 10, Red), 2);   // lands on (70, 40, 90, 50)
    AddPicture(Solid(40, 20, Blue), 2);  // lands on (60, 35, 100, 55)
    description.Trailer.KeepPreviousPictures = 1;
    Start();
    screens.KeepPreviousPictures = true;
    composer->ShowDirectly = true;
    composer->LoadImage(0, false);  // screen 0: red
    for (int item : {1, 0, 0}) {    // screen 1: blue, screen 2, screen 0 again
        composer->LoadImage(item, false);
        composer->TransitionEnded();
    }
    composer->LoadImage(0, false);  // screen 1 again: red over its own blue picture
    ASSERT_EQ(requests.back().Screen, 1);
    EXPECT_EQ(newImages.back().Pixel(62, 37), Blue);
    EXPECT_EQ(newImages.back().Pixel(75, 45), Red);
    EXPECT_EQ(newImages.back().Pixel(5, 5), Background);
}

}  // namespace
}  // namespace lumivane

/*
 * Checks how each screen gets its background and how a picture is drawn over it. The usual path is
 * fake monitors, then started screens, then a trailer whose colours PrepareBackgroundColors
 * settles in place, and finally PrepareBackgrounds, which fills every screen at its own size.
 * RebuildBackgrounds repeats the last two steps for a new item. Results are read as single pixels
 * at corners and edges, where an error of one pixel or a swapped colour shows. The
 * DrawBackgroundPicture tests need no screens and work on a bare canvas.
 */
#include <gtest/gtest.h>

#include <set>

#include "common/Random.h"
#include "display/Backgrounds.h"
#include "display/DisplayTestSupport.h"
#include "display/Gradient.h"
#include "display/Screens.h"

namespace lumivane {
namespace {

// Trailer colours hold red in the lowest byte and blue in the third, the reverse of the order in
// which Rgb() takes its arguments as written in hex.
constexpr std::uint32_t RedBgr = 0x0000FF;
constexpr std::uint32_t BlueBgr = 0xFF0000;

// Zeroing the trailer first leaves the random and desktop flags off, so a test turns on just what
// it examines.
TPackageTrailer GradientTrailer(int style)
{
    TPackageTrailer trailer{};
    trailer.BackgroundColor = static_cast<std::int32_t>(RedBgr);
    trailer.BackgroundColor2 = static_cast<std::int32_t>(BlueBgr);
    trailer.GradientStyle = style;
    return trailer;
}

// The screens of the fake monitors, started as the window would.
struct StartedScreens : Screens {
    // The monitors are looked up here, so a test has to create its FakeMonitors before this
    // object.
    StartedScreens()
    {
        StartPrimaryScreen(nullptr);
        DecideScreenCount(false);
    }
};

TEST(PrepareBackgrounds, GradientStyleTwoRunsFromColourOneLeftToColourTwoRight)
{
    FakeMonitors monitors({Rect::FromSize(0, 0, 1920, 1080), Rect::FromSize(1920, 0, 800, 600)});
    StartedScreens screens;
    TPackageTrailer trailer = GradientTrailer(2);
    // The returned value is the first colour, still in BGR order.
    EXPECT_EQ(PrepareBackgroundColors(trailer), RedBgr);
    PrepareBackgrounds(screens, trailer, {1920, 1080}, nullptr);
    ASSERT_EQ(screens[0].Background().GetSize(), (Size{1920, 1080}));
    ASSERT_EQ(screens[1].Background().GetSize(), (Size{800, 600}));
    // Equal colours at the top and bottom of the left edge show that the gradient runs sideways.
    // Checking both screens shows that each gradient spans its own width, 1920 or 800, and is not
    // cut from a shared one.
    for (int i = 0; i < 2; ++i) {
        const Bitmap32& b = screens[i].Background();
        EXPECT_EQ(b.Pixel(0, 0), Rgb(255, 0, 0));
        EXPECT_EQ(b.Pixel(0, b.Height() - 1), Rgb(255, 0, 0));
        EXPECT_EQ(b.Pixel(b.Width() - 1, 0), Rgb(0, 0, 255));
    }
    // With two monitors, index 2 is still a valid slot, but it gets no background.
    EXPECT_TRUE(screens[2].Background().IsEmpty());
}

// A high byte of 0xFF marks a system colour code, with the index in the low byte; index 5 is the
// window colour.
TEST(PrepareBackgrounds, SystemColourCodesAreResolved)
{
    FakeMonitors monitors({Rect::FromSize(0, 0, 4, 2)});
    StartedScreens screens;
    TPackageTrailer trailer = GradientTrailer(1);
    trailer.BackgroundColor = static_cast<std::int32_t>(0xFF000005);   // window: white
    trailer.BackgroundColor2 = static_cast<std::int32_t>(0xFF000005);
    EXPECT_EQ(PrepareBackgroundColors(trailer), 0xFFFFFFu);
    PrepareBackgrounds(screens, trailer, {4, 2}, nullptr);
    EXPECT_EQ(screens[0].Background().Pixel(3, 1), Rgb(255, 255, 255));
}

TEST(PrepareBackgrounds, RandomGradientIsOneToEightAndRandomColoursAreWrittenBack)
{
    RandomSeed(5);
    std::set<int> styles;
    // A fresh trailer is needed each round because the drawn style is written into it. With eight
    // equally likely styles, 400 draws make it practically impossible to miss one.
    for (int round = 0; round < 400; ++round) {
        TPackageTrailer trailer = GradientTrailer(0);
        trailer.RandomGradient = 1;
        PrepareBackgroundColors(trailer);
        styles.insert(trailer.GradientStyle);
    }
    EXPECT_EQ(styles, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8}));

    RandomSeed(9);
    TPackageTrailer trailer = GradientTrailer(2);
    trailer.RandomColors = 1;
    // The window colour and the gradient's first colour must be the same draw, so the returned
    // value is compared with the one written back.
    const std::uint32_t window = PrepareBackgroundColors(trailer);
    EXPECT_EQ(static_cast<std::uint32_t>(trailer.BackgroundColor), window);
    EXPECT_NE(trailer.BackgroundColor, trailer.BackgroundColor2);
    // A clear top byte keeps a drawn colour from being taken for a system colour code.
    EXPECT_EQ(static_cast<std::uint32_t>(trailer.BackgroundColor) & 0xFF000000u, 0u);
}

TEST(RebuildBackgrounds, NewRandomColoursForEveryItem)
{
    FakeMonitors monitors({Rect::FromSize(0, 0, 300, 10)});
    StartedScreens screens;
    RandomSeed(1);
    TPackageTrailer trailer = GradientTrailer(2);
    trailer.RandomColors = 1;
    PrepareBackgroundColors(trailer);
    PrepareBackgrounds(screens, trailer, {300, 10}, nullptr);
    // Style 2 puts the first colour at the left edge, so pixel (0, 0) tells which colour was
    // drawn.
    std::set<Color32> leftEdges{screens[0].Background().Pixel(0, 0)};
    for (int item = 0; item < 5; ++item) {
        const std::int32_t before = trailer.BackgroundColor;
        // No size is passed: a rebuild keeps the size each background already has.
        RebuildBackgrounds(screens, trailer, nullptr);
        EXPECT_NE(trailer.BackgroundColor, before);
        EXPECT_EQ(screens[0].Background().Pixel(0, 0), ColorFromBgr(static_cast<std::uint32_t>(trailer.BackgroundColor)));
        EXPECT_EQ(screens[0].Background().GetSize(), (Size{300, 10}));
        leftEdges.insert(screens[0].Background().Pixel(0, 0));
    }
    // The first background and five rebuilds give six different colours, so none came back.
    EXPECT_EQ(leftEdges.size(), 6u);
}

// Two equal colours fill every style with that one colour: the background is held as the
// colour alone, and its pixels, once asked for, are the gradient's.
TEST(PrepareBackgrounds, AOneColourGradientIsHeldAsItsColour)
{
    FakeMonitors monitors({Rect::FromSize(0, 0, 16, 9), Rect::FromSize(16, 0, 8, 6)});
    for (int style = 1; style <= 8; ++style) {
        SCOPED_TRACE(style);
        // New screens for each style, because the comparison at the end of the round turns the
        // background into pixels.
        StartedScreens screens;
        TPackageTrailer trailer = GradientTrailer(style);
        trailer.BackgroundColor2 = trailer.BackgroundColor;
        PrepareBackgrounds(screens, trailer, {16, 9}, nullptr);
        // This has to come before any call of Background(), which creates the pixels and ends the
        // plain state. BackgroundSize() answers without doing so.
        ASSERT_EQ(screens[1].PlainBackground(), Rgb(255, 0, 0));
        EXPECT_EQ(screens[0].BackgroundSize(), (Size{16, 9}));
        EXPECT_EQ(screens[1].BackgroundSize(), (Size{8, 6}));
        RebuildBackgrounds(screens, trailer, nullptr);
        EXPECT_EQ(screens[1].BackgroundSize(), (Size{8, 6}));
        Bitmap32 gradient(8, 6);
        GradientFill(gradient, FillStyleOfGradientStyle(style), RedBgr, gradient.BoundsRect(), RedBgr);
        EXPECT_EQ(screens[1].Background(), gradient);
        // Asking for the pixels just above has replaced the single colour.
        EXPECT_FALSE(screens[1].PlainBackground());
    }

    // Two colours, a desktop copy or a background picture need pixels.
    StartedScreens screens;
    TPackageTrailer trailer = GradientTrailer(2);
    PrepareBackgrounds(screens, trailer, {16, 9}, nullptr);
    EXPECT_FALSE(screens[0].PlainBackground());
    // The colours are equal again, so the picture alone is what calls for pixels.
    trailer.BackgroundColor2 = trailer.BackgroundColor;
    const Bitmap32 picture = Solid(2, 2, Rgb(0, 255, 0));
    PrepareBackgrounds(screens, trailer, {16, 9}, &picture);
    EXPECT_FALSE(screens[0].PlainBackground());
    // The picture is gone and the colours are still equal, which leaves the desktop flag as the
    // sole reason.
    trailer.DesktopBackground = 1;
    PrepareBackgrounds(screens, trailer, {16, 9}, nullptr);
    EXPECT_FALSE(screens[0].PlainBackground());
}

// A composition surface starts from the background at (0,0) and transparent black beyond
// it, the same from a plain background as from its pixels.
TEST(PrepareBackgrounds, APlainBackgroundCopiesLikeItsPixels)
{
    FakeMonitors monitors({Rect::FromSize(0, 0, 6, 4)});
    // The same size, a larger one and a smaller one. At 8 x 5 the last two columns and the last
    // row lie beyond the 6 x 4 background and must be transparent; at 3 x 2 the background is cut.
    const Size sizes[] = {{6, 4}, {8, 5}, {3, 2}};
    for (const Size size : sizes) {
        SCOPED_TRACE(testing::Message() << size.Width << "x" << size.Height);
        StartedScreens plain;
        plain[0].SetPlainBackground({6, 4}, Rgb(1, 2, 3));
        StartedScreens filled;
        filled[0].Background() = Solid(6, 4, Rgb(1, 2, 3));
        Bitmap32 fromPlain;
        Bitmap32 fromPixels;
        plain[0].CopyBackgroundTo(fromPlain, size);
        filled[0].CopyBackgroundTo(fromPixels, size);
        // Copying must not turn the plain background into pixels.
        EXPECT_TRUE(plain[0].PlainBackground());
        EXPECT_EQ(fromPlain.GetSize(), size);
        EXPECT_EQ(fromPlain, fromPixels);
    }
}

TEST(PrepareBackgrounds, DesktopBackgroundCopiesEachMonitor)
{
    FakeMonitors monitors({Rect::FromSize(0, 0, 40, 30), Rect::FromSize(40, 0, 20, 10)});
    StartedScreens screens;
    TPackageTrailer trailer = GradientTrailer(2);
    trailer.DesktopBackground = 1;
    PrepareBackgrounds(screens, trailer, {40, 30}, nullptr);
    // Positions count from each monitor's own corner: (19, 9) is the last pixel of the second one,
    // although that monitor begins at x = 40. The gradient colours in the trailer are not used.
    EXPECT_EQ(screens[0].Background().Pixel(39, 29), FakeMonitors::DesktopPixel(0, 39, 29));
    EXPECT_EQ(screens[1].Background().Pixel(19, 9), FakeMonitors::DesktopPixel(1, 19, 9));
}

TEST(PrepareBackgrounds, NoDesktopPictureGivesBlack)
{
    // The second argument makes the fake monitors deliver no desktop picture. The result is black,
    // not the trailer's gradient.
    FakeMonitors monitors({Rect::FromSize(0, 0, 8, 8)}, false);
    StartedScreens screens;
    TPackageTrailer trailer = GradientTrailer(2);
    trailer.DesktopBackground = 1;
    PrepareBackgrounds(screens, trailer, {8, 8}, nullptr);
    EXPECT_EQ(screens[0].Background().Pixel(7, 7), Rgb(0, 0, 0));
}

// A picture whose top-left pixel is a marker and whose other pixels are green.
Bitmap32 MarkedPicture(int w, int h)
{
    Bitmap32 picture(w, h);
    picture.Clear(Rgb(0, 200, 0));
    picture.SetPixel(0, 0, Rgb(255, 255, 0));
    return picture;
}

TEST(DrawBackgroundPicture, TileCoversTheScreenFromTheOriginAndCutsTheLastTiles)
{
    Bitmap32 canvas(1920, 1080);
    canvas.Clear(Rgb(1, 1, 1));
    DrawBackgroundPicture(canvas, 1920, 1080, BackgroundTile, MarkedPicture(100, 100));
    // Markers are counted at every multiple of 100. The width needs 1920 / 100, rounded up to 20
    // tiles, and the height 1080 / 100, rounded up to 11.
    int markers = 0;
    for (int y = 0; y < 1080; y += 100)
        for (int x = 0; x < 1920; x += 100)
            markers += canvas.Pixel(x, y) == Rgb(255, 255, 0);
    EXPECT_EQ(markers, 20 * 11);
    EXPECT_EQ(canvas.Pixel(1919, 1079), Rgb(0, 200, 0));
    // The last tile starts at (1900, 1000) and is cut to 20 x 80. The pixel diagonally next to its
    // marker is already green, so the tile is not enlarged.
    EXPECT_EQ(canvas.Pixel(1901, 1001), Rgb(0, 200, 0));
}

TEST(DrawBackgroundPicture, CentreIsUnscaledWhenItFitsAndFittedOtherwise)
{
    Bitmap32 canvas(100, 50);
    canvas.Clear(Rgb(1, 1, 1));
    DrawBackgroundPicture(canvas, 100, 50, BackgroundCentre, MarkedPicture(10, 6));
    EXPECT_EQ(canvas.Pixel(45, 22), Rgb(255, 255, 0));  // (100-10) div 2, (50-6) div 2
    // The picture covers columns 45 to 54 and rows 22 to 27: this is its last pixel, and the next
    // two checks lie just outside it.
    EXPECT_EQ(canvas.Pixel(54, 27), Rgb(0, 200, 0));
    EXPECT_EQ(canvas.Pixel(55, 27), Rgb(1, 1, 1));
    EXPECT_EQ(canvas.Pixel(44, 22), Rgb(1, 1, 1));

    // 200 x 20 is too wide: fitted as mode 1 would, (0, 20, 100, 30).
    Bitmap32 picture(200, 20);
    picture.Clear(Argb(0, 0, 0, 200));  // made opaque on the way
    // The width decides: 200 to 100 halves the height to 10, and (50 - 10) / 2 puts the top at row
    // 20.
    Bitmap32 fitted(100, 50);
    fitted.Clear(Rgb(1, 1, 1));
    DrawBackgroundPicture(fitted, 100, 50, BackgroundCentre, picture);
    Bitmap32 asFit(100, 50);
    asFit.Clear(Rgb(1, 1, 1));
    DrawBackgroundPicture(asFit, 100, 50, BackgroundFit, picture);
    EXPECT_EQ(fitted, asFit);
    // The bottom edge is exclusive, so row 29 is the last one drawn and row 30 keeps the canvas
    // colour.
    EXPECT_EQ(fitted.Pixel(50, 20), Rgb(0, 0, 200));
    EXPECT_EQ(fitted.Pixel(50, 29), Rgb(0, 0, 200));
    EXPECT_EQ(fitted.Pixel(50, 19), Rgb(1, 1, 1));
    EXPECT_EQ(fitted.Pixel(50, 30), Rgb(1, 1, 1));
}

TEST(DrawBackgroundPicture, FillCoversEverything)
{
    Bitmap32 picture(10, 10);
    picture.Clear(Rgb(0, 0, 200));
    Bitmap32 canvas(100, 50);
    canvas.Clear(Rgb(1, 1, 1));
    DrawBackgroundPicture(canvas, 100, 50, BackgroundFill, picture);
    DrawBackgroundPicture(canvas, 100, 50, 17, picture);
    // The steps are chosen so that the grid also ends on the far corner: 7 * 7 = 49 and 11 * 9 =
    // 99.
    for (int y = 0; y < 50; y += 7)
        for (int x = 0; x < 100; x += 9)
            EXPECT_EQ(canvas.Pixel(x, y), Rgb(0, 0, 200));
}

TEST(DrawBackgroundPicture, PictureWithoutSizeDrawsNothing)
{
    Bitmap32 canvas(10, 10);
    canvas.Clear(Rgb(1, 1, 1));
    const Bitmap32 copy = canvas;
    // A width of 0 is enough to make the picture empty even with a height of 5, and it gives no
    // ratio to scale by. Every mode from 0 to 3 has to leave the canvas as it was.
    for (int mode = 0; mode <= 3; ++mode)
        DrawBackgroundPicture(canvas, 10, 10, mode, Bitmap32(0, 5));
    EXPECT_EQ(canvas, copy);
}

}  // namespace
}  // namespace lumivane

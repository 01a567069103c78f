/*
 * Checks the box that shows a feed item over a picture: its markup, its place and size, its
 * colours, and which item it shows when a picture is drawn again. Most tests call ComposeRssBox
 * with a frame size, two texts and a style, then look at the two layers it fills, the panel and
 * the text. One test goes through SaverOverlays instead, where a callback delivers the items. The
 * last measures the markup renderer alone, comparing sizes with each other because exact ones
 * depend on the font.
 */
#include <gtest/gtest.h>

#include "OverlayTestSupport.h"
#include "overlays/RssBox.h"
#include "overlays/SaverOverlays.h"
#include "platform/MarkupText.h"

namespace lumivane {
namespace {

class RssBoxTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so the tests below can rely on
        // the font.
        if (!TestFontAvailable())
            GTEST_SKIP() << "the test font is not installed";
        style.FontName = kTestFont;
        style.FontSize = 10;
        style.FontColor = Rgb(200, 30, 30);
    }

    RssBoxStyle style;
    TBitmapOverlay back;
    TBitmapOverlay text;
};

// Only the description loses its trailing white space. The title keeps its leading space and its
// line break, and empty texts still give the complete frame of tags.
TEST_F(RssBoxTest, MarkupTrimsAndPutsTheTitleInBoldAndBig)
{
    EXPECT_EQ(RssBoxMarkup(" Title\r\n", "Body \t\r\n"), "<b><big> Title\r\n</big></b><br />Body");
    EXPECT_EQ(RssBoxMarkup("", ""), "<b><big></big></b><br />");
}

TEST_F(RssBoxTest, EveryPositionCodePlacesTheBoxByItsMargin)
{
    const Size frame{800, 600};
    const int m = 30;
    style.Margin = m;
    for (int position = 0; position <= 7; ++position) {
        style.Position = position;
        // The overlays are reused from one position to the next, so each call has to replace the
        // rectangle left by the one before.
        ComposeRssBox(frame, "Title", "A few words of description", style, back, text);
        const Rect box = back.GetRect();
        ASSERT_FALSE(back.IsEmpty());
        // Panel and text layer cover the same rectangle, so a single placement holds for both.
        EXPECT_EQ(text.GetRect(), box);
        const int centreX = (frame.Width - box.Width()) / 2;
        const int centreY = (frame.Height - box.Height()) / 2;
        // Indexed by position code. With a box of 200 by 100 and code 5, the left edge is 800 - 30
        // - 200 = 570 and the top 600 - 30 - 100 = 470. Code 7 puts the box at the frame's corner
        // and ignores the margin.
        const Point expected[] = {{centreX, centreY},
                                  {m, m},
                                  {frame.Width - m - box.Width(), m},
                                  {centreX, m},
                                  {m, frame.Height - m - box.Height()},
                                  {frame.Width - m - box.Width(), frame.Height - m - box.Height()},
                                  {centreX, frame.Height - m - box.Height()},
                                  {0, 0}};
        EXPECT_EQ(box.Left, expected[position].X) << position;
        EXPECT_EQ(box.Top, expected[position].Y) << position;
    }
    // Code 5 with margin 30: the bottom-right corner 30 pixels in from the frame's.
    style.Position = 5;
    // An empty description still gives a box, and the smaller size must not move its bottom-right
    // corner.
    ComposeRssBox(frame, "Title", "", style, back, text);
    EXPECT_EQ(back.GetRect().Right, frame.Width - m);
    EXPECT_EQ(back.GetRect().Bottom, frame.Height - m);
}

TEST_F(RssBoxTest, PanelIsHalfTransparentWhiteUnlessTheBoxIsTransparent)
{
    ComposeRssBox({640, 480}, "Title", "Text", style, back, text);
    // Alpha 0x7F is 127 of 255. Opposite corners are compared so that a panel covering only part
    // of the box would fail.
    EXPECT_EQ(back.Bitmap.Pixel(0, 0), 0x7FFFFFFFu);
    EXPECT_EQ(back.Bitmap.Pixel(back.Width() - 1, back.Height() - 1), 0x7FFFFFFFu);
    style.TransparentBox = true;
    ComposeRssBox({640, 480}, "Title", "Text", style, back, text);
    EXPECT_EQ(back.Bitmap.Pixel(0, 0), 0u);
    // The text keeps its colour: some pixel of it is opaque in the font colour.
    bool foundOpaqueText = false;
    // Edge pixels of glyphs may be blended, so one exact match anywhere is enough and the outer
    // loop ends after that row.
    for (int y = 0; y < text.Height() && !foundOpaqueText; ++y)
        for (int x = 0; x < text.Width(); ++x)
            if (text.Bitmap.Pixel(x, y) == style.FontColor)
                foundOpaqueText = true;
    EXPECT_TRUE(foundOpaqueText);
    // Outside the glyphs the text layer is clear.
    EXPECT_EQ(AlphaOf(text.Bitmap.Pixel(0, 0)), 0u);
}

TEST_F(RssBoxTest, ShortItemsGiveASmallBoxAndLongOnesNarrowToFiveByTwoOrTakeTheHeight)
{
    const Size wide{1600, 900};
    // The short item fixes the lower end: the box fits its text and does not spread over the 1600
    // pixels available.
    ComposeRssBox(wide, "Short", "", style, back, text);
    const Rect shortBox = back.GetRect();
    EXPECT_LT(shortBox.Width(), 200);
    EXPECT_LT(shortBox.Height(), 80);

    std::string description;
    // 40 times 38 characters, about 1500 in all: too long for one line, yet short enough to fit
    // the narrowed box.
    for (int i = 0; i < 40; ++i)
        description += "word after word of a long description ";
    ComposeRssBox(wide, "Long", description, style, back, text);
    const Rect longBox = back.GetRect();
    // Narrowed: much less than the full width, roughly 5 : 2 (the pads distort it a little).
    EXPECT_LT(longBox.Width(), wide.Width / 2);
    // The cast keeps the fraction; in whole numbers a box of 500 by 201 would count as 2 and not
    // as about 2.5.
    const double aspect = static_cast<double>(longBox.Width()) / longBox.Height();
    EXPECT_GT(aspect, 1.8);
    EXPECT_LT(aspect, 3.2);

    // Too much for the narrowed width: the full width and the whole height the margins allow.
    std::string huge;
    // 60 copies of the long description, some 91,000 characters, far more than an 800 by 600 frame
    // can show.
    for (int i = 0; i < 60; ++i)
        huge += description;
    style.Margin = 10;
    ComposeRssBox({800, 600}, "Huge", huge, style, back, text);
    // The height is exact, 600 - 20 = 580. The width is only bounded from below, since word wrap
    // may leave the lines a little short of the 780 between the margins.
    EXPECT_EQ(back.Height(), 600 - 2 * style.Margin);
    EXPECT_GT(back.Width(), 750);
}

// Every composed picture takes the next feed item; the same picture composed again at a new
// size (the host resized the window) shows the same item, placed for that size.
TEST_F(RssBoxTest, APictureComposedAgainShowsTheSameItemAtItsNewPlace)
{
    Screens screens;
    SaverOverlays overlays(screens);
    style.Position = 5;
    style.Margin = 10;
    overlays.RssStyle = style;
    int taken = 0;
    // Each item has 40 more letters than the one before, so the size of the box tells which item
    // is shown, and the counter tells how often the source was asked.
    overlays.RssSource = [&taken](std::string& title, std::string& description) {
        ++taken;
        title = "Item " + std::to_string(taken);
        description = std::string(static_cast<std::size_t>(taken) * 40, 'x');
        return true;
    };
    Bitmap32 first = Filled(800, 600, 0xFF000000u);
    overlays.DrawRssBox(first);
    const Size firstBox = overlays.RssBackOverlay.Bitmap.GetSize();

    // Set around this one call only. While it is true the source is not asked again, so the
    // counter stays at 1; left on, it would spoil the check of the next item below.
    overlays.RepeatRssItem = true;
    Bitmap32 smaller = Filled(500, 400, 0xFF000000u);
    overlays.DrawRssBox(smaller);
    overlays.RepeatRssItem = false;
    EXPECT_EQ(taken, 1);
    // The same box size in a smaller frame means the same text. Its corner follows the new frame:
    // 490 and 390 with the margin of 10.
    EXPECT_EQ(overlays.RssBackOverlay.Bitmap.GetSize(), firstBox);
    EXPECT_EQ(overlays.RssBackOverlay.GetRect().Right, 500 - 10);
    EXPECT_EQ(overlays.RssBackOverlay.GetRect().Bottom, 400 - 10);

    Bitmap32 next = Filled(500, 400, 0xFF000000u);
    overlays.DrawRssBox(next);
    EXPECT_EQ(taken, 2);
    // The second item has 80 letters in place of 40, so its box cannot have the size of the first.
    EXPECT_NE(overlays.RssBackOverlay.Bitmap.GetSize(), firstBox);
}

TEST(MarkupText, EntitiesLineBreaksAndBigBehaveAsTheBoxNeeds)
{
    // This test does not use the fixture, so it has to check for the font itself.
    if (!TestFontAvailable())
        GTEST_SKIP() << "the test font is not installed";
    MarkupFont font;
    font.Font.Family = kTestFont;
    font.Font.PointSize = 10;
    const int wide = 2000;
    // The width of 2000 rules out wrapping here, so differences in size come from the characters
    // and the explicit breaks.
    EXPECT_EQ(MeasureMarkup("a &amp; b", font, wide), MeasureMarkup("a &#38; b", font, wide));
    // Entities are decoded once: the right side shows the five characters of "&amp;" where the
    // left shows a single "&", so it must be wider.
    EXPECT_LT(MeasureMarkup("a &amp; b", font, wide).Width, MeasureMarkup("a &amp;amp; b", font, wide).Width);
    const int oneLine = MeasureMarkup("x", font, wide).Height;
    // A carriage return breaks the line just as the tag does, also when the tag is in capitals,
    // while a line feed alone does not add a line.
    EXPECT_EQ(MeasureMarkup("x\ry", font, wide).Height, MeasureMarkup("x<BR>y", font, wide).Height);
    EXPECT_GT(MeasureMarkup("x\ry", font, wide).Height, oneLine);
    EXPECT_EQ(MeasureMarkup("x\ny", font, wide).Height, oneLine);
    EXPECT_GT(MeasureMarkup("<big>x</big>", font, wide).Height, oneLine);
    // Word wrap at a narrow width.
    EXPECT_GT(MeasureMarkup("many words that wrap", font, 40).Height, oneLine);
}

}  // namespace
}  // namespace lumivane

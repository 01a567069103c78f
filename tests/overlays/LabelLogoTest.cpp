/*
 * Draws captions and logos on small frames and checks the rectangle and pixels they leave, then
 * loads logos and overlay settings back from packages written to a temporary folder. In the label
 * tests Item sets up the single item, Label draws it on a fresh frame, and the result stays in
 * LabelOverlay, whose size is compared with MeasureText. The package tests write a description,
 * open it with PackageReader and read the trailer before asking for a logo; the named data
 * directory is read after the trailer and before overlays are created.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "overlays/LabelText.h"
#include "overlays/Logo.h"
#include "overlays/OverlayPlacement.h"
#include "overlays/SaverOverlays.h"
#include "pack/PackageWriter.h"
#include "package/PackageReader.h"
#include "platform/TextDrawing.h"
#include "OverlayTestSupport.h"

namespace lumivane {
namespace {

// Unlike the label and logo colours used here, so a pixel that nothing drew on can be told from a
// painted one.
constexpr Color32 kFrame = Rgb(0, 128, 0);

class LabelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Sizes and pixels depend on the font, so without it the tests are skipped instead of
        // measuring a substitute. A skip in SetUp also keeps the test body from running.
        if (!TestFontAvailable())
            GTEST_SKIP() << "the test font is not installed";
        overlays.Items = &items;
    }

    // One item with the caption and the given settings, labelled on a 400 x 200 frame.
    TSaverItem& Item(const std::string& caption)
    {
        // Replaces the item with a fresh one, so settings from an earlier round of a loop don't
        // carry over. The reference returned lets a test change the item before it calls Label.
        items.assign(1, TSaverItem{});
        TSaverItem& item = items[0];
        item.Caption = caption;
        item.LabelFontName = kTestFont;
        item.LabelFontSize = 12;
        item.LabelFontColor = 0xFFFFFF;
        item.LabelBackColor = 0xFF0000;  // blue, red in the low byte
        item.LabelTransparent = 1;
        return item;
    }
    // The frame is new on each call, but overlays is not: LabelOverlay keeps the previous label
    // until DrawLabel replaces or removes it.
    Bitmap32 Label()
    {
        Bitmap32 frame = Filled(400, 200, kFrame);
        overlays.DrawLabel(0, frame);
        return frame;
    }
    // Has to match the font settings made in Item, because expected sizes are measured with it.
    TextFont Font(int points) const
    {
        TextFont font;
        font.Family = kTestFont;
        font.PointSize = points;
        return font;
    }

    Screens screens;
    SaverOverlays overlays{screens};
    std::vector<TSaverItem> items;
};

TEST_F(LabelTest, AnOpaqueLabelHasABoxFivePixelsLargerThanItsText)
{
    TSaverItem& item = Item("Hello");
    item.LabelTransparent = 0;
    item.LabelPosition = apTopLeft;
    item.LabelX = 20;
    item.LabelY = 10;
    const Bitmap32 frame = Label();
    const Size text = MeasureText(Font(12), "Hello");
    const Rect& box = overlays.LabelOverlay.GetRect();
    // The text starts at (20, 10) and the box reaches five pixels beyond it on each side: left 20
    // - 5 = 15, top 10 - 5 = 5, right 20 + width + 5. The pixels at (14, 5) and (15, 4) are the
    // first ones outside.
    EXPECT_EQ(box, (Rect{15, 5, 25 + text.Width, 15 + text.Height}));
    EXPECT_EQ(frame.Pixel(15, 5), Rgb(0, 0, 255));
    EXPECT_EQ(frame.Pixel(14, 5), kFrame);
    EXPECT_EQ(frame.Pixel(15, 4), kFrame);
    // The overlay is the same label, opaque, ready to be blended over a moving picture.
    EXPECT_EQ(overlays.LabelOverlay.Bitmap.Pixel(0, 0), Rgb(0, 0, 255));
    // Another background on purpose: if any pixel of the overlay let it through, the comparison
    // with the first frame would fail.
    Bitmap32 again = Filled(400, 200, Rgb(9, 9, 9));
    overlays.DrawStaticOverlays(again);
    for (int y = box.Top; y < box.Bottom; ++y)
        for (int x = box.Left; x < box.Right; ++x)
            ASSERT_EQ(again.Pixel(x, y), frame.Pixel(x, y)) << x << "," << y;
}

TEST_F(LabelTest, ATransparentLabelWithShadowKeepsOnlyTextAndShadow)
{
    for (const int antialiased : {0, 1}) {
        TSaverItem& item = Item("Shadow");
        // Large enough that strokes have fully covered pixels even when antialiased, which the
        // exact match with white needs.
        item.LabelFontSize = 36;
        item.LabelShadow = 1;
        item.LabelAntialiased = antialiased;
        Label();
        const Bitmap32& label = overlays.LabelOverlay.Bitmap;
        ASSERT_FALSE(label.IsEmpty());
        EXPECT_EQ(label.Pixel(0, 0), 0u) << "antialiased " << antialiased;
        int text = 0, shadow = 0;
        for (int y = 0; y < label.Height(); ++y)
            for (int x = 0; x < label.Width(); ++x) {
                const Color32 p = label.Pixel(x, y);
                text += p == Rgb(255, 255, 255);
                // Dark and nearly opaque counts as shadow; soft edges, where alpha is 200 or less,
                // are left out.
                shadow += AlphaOf(p) > 200 && RedOf(p) < 32;
                // No trace of the box colour or the frame.
                ASSERT_EQ(BlueOf(p) == 255 && RedOf(p) == 0, false) << x << "," << y;
            }
        // A low threshold instead of an exact count, since the number of pixels depends on how the
        // glyphs are rasterised.
        EXPECT_GT(text, 10) << "antialiased " << antialiased;
        EXPECT_GT(shadow, 10) << "antialiased " << antialiased;
    }
}

TEST_F(LabelTest, SizeAndFaceDefaultsAndAnchors)
{
    // Size -1 is 20 points; an anchor of 6 centres the label, X pushes it right.
    TSaverItem& item = Item("Centre");
    item.LabelFontSize = -1;
    item.LabelPosition = apCentre;
    item.LabelX = 10;
    Label();
    const Size text = MeasureText(Font(20), "Centre");
    // The anchor and X place the text, and the margin is added around it afterwards. A text 100
    // wide starts at (400 - 100) / 2 + 10 = 160, so its box starts at 155 and is 110 wide.
    EXPECT_EQ(overlays.LabelOverlay.GetRect(),
              Rect::FromSize((400 - text.Width) / 2 + 10 - 5, (200 - text.Height) / 2 - 5, text.Width + 10, text.Height + 10));
    // An empty face name draws in "Verdana" (whatever the system maps it to).
    item.LabelFontName.clear();
    Label();
    TextFont verdana = Font(20);
    verdana.Family = "Verdana";
    EXPECT_EQ(overlays.LabelOverlay.Width(), MeasureText(verdana, "Centre").Width + 10);
}

TEST_F(LabelTest, TwoAntialiasedLinesGrowTheRectangleByOneAPerLine)
{
    TSaverItem& item = Item("First\r\nSecond line");
    item.LabelAntialiased = 1;
    // At 20 pixels from an edge the margin of five still fits, so clipping to the frame takes
    // nothing off the height checked below.
    item.LabelX = 20;
    item.LabelY = 20;
    Label();
    const TextFont font = Font(12);
    const int lines = MeasureText(font, "First\r\nSecond line").Height;
    // If "A" and each line measured 15, the height would be 30 for the text, 2 * 15 for the two
    // lines and 10 for the margins, 70 in all.
    EXPECT_EQ(overlays.LabelOverlay.Height(), lines + 2 * MeasureText(font, "A").Height + 10);
    // Makes sure the line break really was measured as two lines; otherwise the sum above would
    // prove little.
    EXPECT_GT(lines, MeasureText(font, "First").Height);
}

TEST_F(LabelTest, NoCaptionRemovesTheLabel)
{
    Item("Something");
    Label();
    ASSERT_FALSE(overlays.LabelOverlay.IsEmpty());
    Item("");
    const Bitmap32 frame = Label();
    EXPECT_TRUE(overlays.LabelOverlay.IsEmpty());
    EXPECT_EQ(frame, Filled(400, 200, kFrame));
    // Puts a label back, so that the call with index -1 has something to remove.
    Item("Something");
    Label();
    // An index of -1 means no item. DrawLabel takes its frame by non-const reference, which a
    // temporary can't bind to; the dereferenced pointer can, and its bitmap lives until the end of
    // the statement.
    overlays.DrawLabel(-1, *std::make_unique<Bitmap32>(Filled(4, 4, 0)));
    EXPECT_TRUE(overlays.LabelOverlay.IsEmpty());
}

TEST_F(LabelTest, BadCaptionsAreClippedToTheFrame)
{
    struct Case {
        const char* Why;
        std::string Caption;
        std::int32_t Size;
        const char* Font;
        std::int32_t Position;
        std::int32_t X;
    };
    // Extreme settings that must neither fail nor give an overlay larger than the frame: too wide,
    // too big, off the left side, an unknown face and a size of zero.
    const Case cases[] = {
        {"250 characters, no blank", std::string(250, 'W'), 72, kTestFont, apTopLeft, 0},
        {"a huge size", "Big", 100000, kTestFont, apCentre, 0},
        {"far outside", "Away", 12, kTestFont, apTopLeft, -100000},
        {"a face that does not exist", "Text", 12, "No Such Font Anywhere", apTopLeft, 0},
        {"size 0", "Nothing", 0, kTestFont, apTopLeft, 0},
    };
    for (const auto& c : cases) {
        for (const int antialiased : {0, 1}) {
            TSaverItem& item = Item(c.Caption);
            item.LabelFontSize = c.Size;
            item.LabelFontName = c.Font;
            item.LabelPosition = c.Position;
            item.LabelX = c.X;
            item.LabelAntialiased = antialiased;
            item.LabelTransparent = 0;
            Label();
            EXPECT_LE(overlays.LabelOverlay.Width(), 400) << c.Why;
            EXPECT_LE(overlays.LabelOverlay.Height(), 200) << c.Why;
            // A rectangle equals its intersection with the frame just when it lies wholly inside.
            // The size checks alone would miss a small box hanging over an edge. Empty is accepted
            // too, since a label outside the frame has nothing left to show.
            EXPECT_TRUE(overlays.LabelOverlay.GetRect().IsEmpty()
                        || (Rect{0, 0, 400, 200}).Intersected(overlays.LabelOverlay.GetRect()) == overlays.LabelOverlay.GetRect())
                << c.Why;
        }
    }
}

TEST(Logo, EachAnchorPlacesTheLogo)
{
    Screens screens;
    SaverOverlays overlays(screens);
    overlays.LogoPicture = Filled(30, 20, Rgb(200, 0, 0));
    // With a 30 x 20 logo on 200 x 200 and offsets 5 and 7, anchor 4 gives 200 - 30 - 5 = 165 and
    // 200 - 20 - 7 = 173. Anchor 6 gives 85 + 5 = 90 and 90 + 7 = 97.
    const std::pair<std::int32_t, Point> cases[] = {
        {0, {5, 7}},   {1, {165, 7}},  {2, {90, 7}},  {3, {5, 173}},
        {4, {165, 173}}, {5, {90, 173}}, {6, {90, 97}},
    };
    for (const auto& [anchor, at] : cases) {
        overlays.Logo = {anchor, 5, 7};
        Bitmap32 frame = Filled(200, 200, kFrame);
        overlays.DrawLogo(frame);
        EXPECT_EQ(overlays.LogoOverlay.GetRect(), Rect::FromSize(at.X, at.Y, 30, 20)) << "anchor " << anchor;
        EXPECT_EQ(frame.Pixel(at.X, at.Y), Rgb(200, 0, 0));
        EXPECT_EQ(frame.Pixel(at.X - 1, at.Y), kFrame);
    }
}

TEST(Logo, ReadFromThePackageByItsType)
{
    EnsureGuiApplication();
    QTemporaryDir dir;
    struct Case {
        const char* Type;
        const char* Format;
        Color32 Stored;
        std::optional<Color32> Expected;
    };
    // The type, compared without regard to case, decides whether there is a logo at all; the bytes
    // decide how it is decoded. So PNG data marked ".TIF" is refused, while BMP data marked ".PNG"
    // loads.
    const Case cases[] = {
        {".png", "PNG", Argb(128, 10, 20, 30), Argb(128, 10, 20, 30)},  // a PNG keeps its alpha
        {".JPEG", "JPG", Rgb(255, 255, 255), Rgb(255, 255, 255)},       // a JPEG is opaque
        {".BMP", "BMP", Rgb(10, 20, 30), Rgb(10, 20, 30)},
        {".TIF", "PNG", Rgb(10, 20, 30), std::nullopt},                  // not a logo type
        {".PNG", "BMP", Rgb(10, 20, 30), Rgb(10, 20, 30)},               // the content decides
    };
    for (const auto& c : cases) {
        pack::PackageDescription description;
        description.Logo = {pack::MakePicture(8, 6, c.Stored, c.Format), true};
        description.Trailer.LogoType = c.Type;
        // Each round overwrites the same file. The reader is local to the loop body, so the
        // previous one is gone before the file is written again.
        const std::string path = dir.filePath("logo.scr").toStdString();
        pack::WritePackage(description, path);
        PackageReader package(path);
        package.ReadTrailer();
        const std::optional<Bitmap32> logo = LoadLogo(package, package.Trailer());
        // Stops the test on a mismatch, so Expected is known to hold a value when it is
        // dereferenced below.
        ASSERT_EQ(logo.has_value(), c.Expected.has_value()) << c.Type;
        if (logo) {
            EXPECT_EQ(logo->GetSize(), (Size{8, 6}));
            EXPECT_EQ(logo->Pixel(3, 3), *c.Expected) << c.Type;
        }
    }
    // A package without a logo.
    pack::PackageDescription none;
    const std::string path = dir.filePath("none.scr").toStdString();
    pack::WritePackage(none, path);
    PackageReader package(path);
    package.ReadTrailer();
    EXPECT_FALSE(LoadLogo(package, package.Trailer()));
}

TEST(SaverProvider, ReadsTheOverlaysFromTheNamedData)
{
    EnsureGuiApplication();
    QTemporaryDir dir;
    pack::PackageDescription description;
    // Mixes good and bad entries. Names are matched on 16 characters: "o:clock:position" just
    // fits, while "o:cld:marginbottom" is cut to "o:cld:marginbott".
    description.Named = {
        pack::NamedBytes("o:clock:face", PngBytes(Filled(50, 50, Rgb(1, 2, 3)))),
        pack::NamedInteger("o:clock:position", opTopRight),
        pack::NamedBytes("o:cld:bg", {'n', 'o', 't', ' ', 'P', 'N', 'G'}),
        pack::NamedInteger("o:cld:marginbottom", 42),
        pack::NamedText("o:clock:spacing", "3 bytes too many"),
    };
    const std::string path = dir.filePath("named.scr").toStdString();
    pack::WritePackage(description, path);
    PackageReader package(path);
    package.ReadTrailer();
    package.ReadNamedDataDirectory();

    Screens screens;
    SaverOverlays overlays(screens);
    overlays.CreateAnimatedOverlays(package, false, false);
    // The clock is there; the calendar whose background is not a PNG is dropped.
    ASSERT_TRUE(overlays.AnimatedOverlays.Lists[0][0]);
    EXPECT_FALSE(overlays.AnimatedOverlays.Lists[0][1]);
    TOverlayDataProvider& provider = *overlays.Provider();
    // The clock stores its corner as text as soon as it is created, before any draw; 2 is the top
    // right in the corner codes.
    EXPECT_EQ(provider.GetValue("ClockPos"), "2");
    std::int32_t value = -1;
    EXPECT_TRUE(provider.GetInteger(value, "o:cld:marginbottom"));  // found by its first 16 characters
    EXPECT_EQ(value, 42);
    // An entry that isn't an integer returns false and also sets the value to 0, overwriting the
    // 42. A caller that wants a default has to apply it after the call.
    EXPECT_FALSE(provider.GetInteger(value, "o:clock:spacing"));
    EXPECT_EQ(value, 0);
    std::string text;
    // The failed integer read leaves the entry usable: the same name still gives its text.
    EXPECT_TRUE(provider.GetString(text, "o:clock:spacing"));
    EXPECT_EQ(text, "3 bytes too many");
    EXPECT_FALSE(provider.Exists("o:cld:font"));

    // Hidden by the settings: two empty slots.
    overlays.CreateAnimatedOverlays(package, true, true);
    // Creating again replaces the earlier clock instead of adding to the list, so the size is 2
    // and not 4.
    EXPECT_EQ(overlays.AnimatedOverlays.Lists[0].size(), 2u);
    EXPECT_FALSE(overlays.HasAnimatedOverlays(0));
}

}  // namespace
}  // namespace lumivane

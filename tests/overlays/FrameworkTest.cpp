/*
 * Checks where overlays land on a frame, how setting words turn into codes, how transparency is
 * recovered from two renderings, and when the overlays of several screens are drawn or notified.
 * The placement, word and alpha tests run tables of cases through free functions. The window tests
 * put RecordingOverlay objects into the per-screen lists of a SaverOverlays, move a virtual clock
 * forward and compare one shared log with the expected calls. Time matters there: each draw is
 * given the milliseconds since that screen's last draw, so the order of Advance and draw calls
 * decides the logged numbers.
 */
#include <gtest/gtest.h>

#include <set>

#include "common/Random.h"
#include "package/PackageReader.h"
#include "overlays/ExtractAlpha.h"
#include "overlays/OverlayAnimation.h"
#include "overlays/OverlayPlacement.h"
#include "overlays/SaverOverlays.h"
#include "OverlayTestSupport.h"

namespace lumivane {
namespace {

// Used for both code tables. The same number means another place in each: 0 is top left for an
// anchor but the centre for a corner.
struct PlacementCase {
    std::int32_t Code;
    Point Expected;
};

// Frame 100 x 50, object 20 x 10, offsets X 3 and Y 4.
TEST(AnchorPlacement, EachCodeMeasuresFromItsEdges)
{
    // Code 4 gives 100 - 20 - 3 = 77 and 50 - 10 - 4 = 36, so offsets count inward from the right
    // and bottom edges. On a centred axis the offset is added instead: (100 - 20) / 2 + 3 = 43. An
    // unknown code such as 99 falls back to the centre.
    const PlacementCase cases[] = {
        {0, {3, 4}},   {1, {77, 4}},  {2, {43, 4}},  {3, {3, 36}}, {4, {77, 36}},
        {5, {43, 36}}, {6, {43, 24}}, {99, {43, 24}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AnchorPlacement(c.Code, {100, 50}, {20, 10}, 3, 4), c.Expected) << "code " << c.Code;
}

TEST(AnchorPlacement, OffsetsPushACentredObjectRightAndDown)
{
    // (100 - 20) / 2 + 10 = 50. In the next case (10 - 15) / 2 is -2.5 and must become -2;
    // rounding down, as a shift would, gives -3.
    EXPECT_EQ(AnchorPlacement(apCentre, {100, 50}, {20, 10}, 10, 0), (Point{50, 20}));
    // Halves truncate toward zero, also when the object is larger than the frame.
    EXPECT_EQ(AnchorPlacement(apCentre, {10, 10}, {15, 15}, 0, 0), (Point{-2, -2}));
}

// Frame 100 x 50, object 20 x 10, spacing 5.
TEST(CornerPlacement, EachCodeKeepsTheSpacingFromItsEdges)
{
    // Spacing has no effect on a centred axis: code 0 is (100 - 20) / 2 = 40 and (50 - 10) / 2 =
    // 20, while code 5 is 100 - 20 - 5 = 75 and 50 - 10 - 5 = 35.
    const PlacementCase cases[] = {
        {0, {40, 20}}, {1, {5, 5}}, {2, {75, 5}}, {3, {40, 5}}, {4, {5, 35}}, {5, {75, 35}}, {6, {40, 35}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CornerPlacement(c.Code, {100, 50}, {20, 10}, 5), c.Expected) << "code " << c.Code;
}

TEST(UpdateWords, AnchorWordsAreTrimmedAndLowered)
{
    // Words that are not known, the empty one and the spelling "top-centre" included, give 3, the
    // same code as "bottom-left", so a caller can't tell a bad word from that choice.
    const std::pair<const char*, std::int32_t> cases[] = {
        {"Top-Left ", 0},     {"top-right", 1}, {" TOP-CENTER", 2}, {"bottom-left", 3}, {"bottom-right", 4},
        {"Bottom-Center", 5}, {"center", 6},    {"middle", 3},      {"", 3},            {"top-centre", 3},
    };
    for (const auto& [word, code] : cases)
        EXPECT_EQ(AnchorFromWord(word), code) << "'" << word << "'";
}

TEST(UpdateWords, SizeWordsGiveTheSizeMode)
{
    struct Case {
        const char* Size;
        const char* Position;
        std::int32_t Mode;
    };
    // The position word counts for "none" and "fitbig", where "random" in any case adds one to the
    // mode (2 to 3, 4 to 5). With "fit" it is ignored, and an unknown size gives -1 whatever the
    // position says.
    const Case cases[] = {
        {"fit", "random", 0},  {"Stretch", "", 1},   {"none", "left", 2},      {"none", "RANDOM", 3},
        {"FitBig", "", 4},     {"fitbig", "Random", 5}, {"huge", "random", -1}, {"", "", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SizeModeFromWords(c.Size, c.Position), c.Mode) << c.Size << " / " << c.Position;
}

TEST(RandomCorner, NeverTakesTheOtherOverlaysCornerAndStoresItsOwn)
{
    FakeProvider provider;
    // A fixed seed makes the draws repeatable, so the check that 500 of them reach each allowed
    // corner can't fail by chance on some runs.
    RandomSeed(7);
    provider.SetValue("ClockPos", "5");
    std::set<int> seen;
    for (int i = 0; i < 500; ++i) {
        const int corner = PickRandomCorner(provider, "CalendPos", "ClockPos");
        ASSERT_NE(corner, 5);
        ASSERT_GE(corner, 0);
        ASSERT_LE(corner, 6);
        EXPECT_EQ(provider.GetValue("CalendPos"), std::to_string(corner));
        seen.insert(corner);
    }
    // Codes 0 to 6 make seven corners, and the clock's 5 is taken, which leaves six.
    EXPECT_EQ(seen.size(), 6u);
    // A missing or non-numeric value excludes nothing.
    provider.SetValue("ClockPos", "x5");
    // Emptied so that the seven corners must all come from the second run, not from the six found
    // before.
    seen.clear();
    for (int i = 0; i < 500; ++i)
        seen.insert(PickRandomCorner(provider, "CalendPos", "ClockPos"));
    EXPECT_EQ(seen.size(), 7u);
}

TEST(ExtractAlpha, RecoversColourAndCoverageFromTwoRenderings)
{
    struct Case {
        Color32 OnBlack;
        Color32 OnWhite;
        Color32 Expected;
    };
    // Coverage follows from 255 - (white - black), and the colour is the black rendering divided
    // by that coverage. For the shadow: 255 - (216 - 25) = 64, then 25 * 255 / 64 = 99.6, cut to
    // 99. Equal pixels give 255, fully opaque; a difference of 255 gives 0.
    const Case cases[] = {
        {Rgb(0, 0, 0), Rgb(255, 255, 255), 0},                         // background only
        {Rgb(200, 10, 10), Rgb(200, 10, 10), Argb(255, 200, 10, 10)},  // text only
        // Half coverage of pure red: on black (128,0,0), on white (255,127,127).
        {Rgb(128, 0, 0), Rgb(255, 127, 127), Argb(128, 255, 0, 0)},
        // A quarter-covered grey shadow: k = 0.25 * 100 = 25, w = 25 + 0.75 * 255 = 216.
        {Rgb(25, 25, 25), Rgb(216, 216, 216), Argb(64, 99, 99, 99)},
    };
    for (const auto& c : cases) {
        Bitmap32 black = Filled(1, 1, c.OnBlack);
        Bitmap32 white = Filled(1, 1, c.OnWhite);
        // A filler that matches no expected value, so a pixel left unwritten fails, even in the
        // case that expects 0.
        Bitmap32 out = Filled(1, 1, 0x12345678);
        ExtractAlpha(out, black, white);
        EXPECT_EQ(out.Pixel(0, 0), c.Expected) << std::hex << c.OnBlack << " / " << c.OnWhite;
    }
}

TEST(ExtractAlpha, WorksOnTheCommonAreaOnly)
{
    // The sizes 3 x 2, 2 x 3 and 4 x 4 share 2 x 2 pixels. Pixel (1, 1) is inside; (2, 0) is
    // missing from the white rendering and (0, 2) from the black one, so both must keep their old
    // value.
    Bitmap32 black = Filled(3, 2, Rgb(9, 9, 9));
    Bitmap32 white = Filled(2, 3, Rgb(9, 9, 9));
    Bitmap32 out = Filled(4, 4, 0x11111111);
    ExtractAlpha(out, black, white);
    EXPECT_EQ(out.Pixel(1, 1), Rgb(9, 9, 9));
    EXPECT_EQ(out.Pixel(2, 0), 0x11111111u);
    EXPECT_EQ(out.Pixel(0, 2), 0x11111111u);
}

// Records every call it receives.
class RecordingOverlay final : public TOverlayAnimation {
public:
    // The log is held by reference and shared, so entries of several overlays appear in the true
    // order of the calls.
    explicit RecordingOverlay(std::vector<std::string>& log, std::string name)
        : TOverlayAnimation(nullptr), m_log(log), m_name(std::move(name))
    {
        SetReady();
    }
    void Draw(Bitmap32& target, bool useDevice, int screenKind, std::int32_t elapsedMs) override
    {
        TOverlayAnimation::Draw(target, useDevice, screenKind, elapsedMs);
        m_log.push_back(m_name + " draw " + std::to_string(screenKind) + " " + std::to_string(elapsedMs)
                        + (useDevice ? " device" : ""));
        // This mark shows which bitmap the overlay was drawn into; a bitmap without pixels can't
        // take it.
        if (!target.IsEmpty())
            target.SetPixel(0, 0, Rgb(1, 2, 3));
    }
    void Notify(int code) override { m_log.push_back(m_name + " notify " + std::to_string(code)); }
    std::int32_t MsUntilChange() const override { return ChangesIn; }

    // Returned as it stands, without counting down as time passes, so the caller has to compare it
    // with the time since the overlay's last draw.
    std::int32_t ChangesIn = -1;

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

class WindowOverlaysTest : public ::testing::Test {
protected:
    WindowOverlaysTest() : time({2024, 5, 17, 12, 0, 0}, 5000), overlays(screens) {}

    VirtualTime time;
    // Must stay declared before overlays, which is constructed from it: members are initialised in
    // the order of their declaration.
    Screens screens;
    SaverOverlays overlays;
    std::vector<std::string> log;
};

TEST_F(WindowOverlaysTest, DrawGivesTheTimeSinceTheScreensLastDrawInSlotOrder)
{
    auto& slotList = overlays.AnimatedOverlays.Lists[0];
    slotList.resize(2);
    slotList[0] = std::make_unique<RecordingOverlay>(log, "clock");
    slotList[1] = std::make_unique<RecordingOverlay>(log, "calendar");
    Bitmap32 frame = Filled(4, 4, Rgb(0, 0, 0));
    overlays.DrawAnimatedOverlays(frame, false, 0);
    time.Advance(40);
    overlays.DrawAnimatedOverlays(frame, true, 0);
    // A screen's first draw reports 0, as there is no earlier one to measure from. The overlays of
    // one screen share a single elapsed time: the calendar gets 40 as well, not the 0 since the
    // clock's draw.
    EXPECT_EQ(log, (std::vector<std::string>{"clock draw 1 0", "calendar draw 1 0", "clock draw 1 40 device",
                                             "calendar draw 1 40 device"}));
    EXPECT_EQ(overlays.AnimatedOverlays.LastDrawTick[0], time.Now());
    EXPECT_EQ(slotList[0]->ElapsedTotal(), 40);
}

TEST_F(WindowOverlaysTest, AClockSetBackCountsAsNoTime)
{
    // A last draw 500 ms in the future would give a negative difference, which counts as 0.
    overlays.AnimatedOverlays.LastDrawTick[0] = time.Now() + 500;
    EXPECT_EQ(overlays.AnimatedOverlays.TakeElapsed(0, time.Now()), 0);
    // Across the wrap of the tick count the difference is still the time that passed.
    overlays.AnimatedOverlays.LastDrawTick[0] = 0xFFFFFFF0u;
    // Unsigned 32-bit subtraction: 0x10 steps up to the wrap and 0x10 after it make 0x20.
    EXPECT_EQ(overlays.AnimatedOverlays.TakeElapsed(0, 0x10), 0x20);
}

TEST_F(WindowOverlaysTest, BroadcastReachesEveryOverlayAndSkipsEmptySlots)
{
    // Notifying never reads the package.
    const PackageReader package("/nonexistent/saver.scr");
    auto provider = std::make_unique<TSaverDataProvider>(package, overlays.AnimatedOverlays);
    // Both slotList hidden: two empty slotList, and nothing to notify.
    overlays.CreateAnimatedOverlays(std::make_unique<FakeProvider>(), true, true);
    // Hidden overlays still take up their slots, so the calendar stays at index 1 even when there
    // is no clock.
    EXPECT_EQ(overlays.AnimatedOverlays.Lists[0].size(), 2u);
    EXPECT_FALSE(overlays.HasAnimatedOverlays(0));
    provider->Broadcast(0);

    // Placed after the provider was made: it works on the live lists, not on a copy taken at
    // construction.
    overlays.AnimatedOverlays.Lists[0][1] = std::make_unique<RecordingOverlay>(log, "calendar");
    overlays.AnimatedOverlays.Lists[3].push_back(std::make_unique<RecordingOverlay>(log, "other"));
    provider->Broadcast(0);
    EXPECT_EQ(log, (std::vector<std::string>{"calendar notify 0", "other notify 0"}));
    overlays.AnimatedOverlays.Lists[3].clear();
}

TEST_F(WindowOverlaysTest, OtherScreensShowTheirLastFrameWithTheirOverlays)
{
    screens.ScreenCount = 2;
    screens[0].ClearLastFrame(Rgb(9, 9, 9));
    screens[1].KeepLastFrame(Filled(3, 3, Rgb(50, 60, 70)), KeepPicture::LastFrameOnly);
    overlays.AnimatedOverlays.Lists[0].push_back(std::make_unique<RecordingOverlay>(log, "primary"));
    overlays.AnimatedOverlays.Lists[1].push_back(std::make_unique<RecordingOverlay>(log, "second"));
    overlays.RedrawOtherScreens(true, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"second draw 2 0 device"}));
    // The overlay paints just (0, 0), so the colour at (1, 1) shows that the last frame was copied
    // into the buffer before the overlay was drawn on it.
    EXPECT_EQ(screens[1].Buffer().Pixel(0, 0), Rgb(1, 2, 3));
    EXPECT_EQ(screens[1].Buffer().Pixel(1, 1), Rgb(50, 60, 70));
    // The clean last frame stays clean: it is the next transition's old picture.
    EXPECT_EQ(screens[1].LastFrame().Pixel(0, 0), Rgb(50, 60, 70));
    // Both screens' draw times moved, the skipped current one's too.
    EXPECT_EQ(overlays.AnimatedOverlays.LastDrawTick[0], time.Now());
    EXPECT_EQ(overlays.AnimatedOverlays.LastDrawTick[1], time.Now());
}

TEST_F(WindowOverlaysTest, AnotherScreenIsRedrawnOnlyWhenItsOverlaysChangeOrANewSlideStarts)
{
    screens.ScreenCount = 2;
    screens[1].KeepLastFrame(Filled(3, 3, Rgb(50, 60, 70)), KeepPicture::LastFrameOnly);
    auto overlay = std::make_unique<RecordingOverlay>(log, "second");
    // Set before the overlay is moved into the list. Draws are then due at 0 ms and 500 ms.
    overlay->ChangesIn = 500;
    overlays.AnimatedOverlays.Lists[1].push_back(std::move(overlay));
    // Called for every frame of a transition on screen 0, 20 ms apart.
    overlays.RedrawOtherScreens(true, 0);
    time.Advance(20);
    overlays.RedrawOtherScreens(true, 0);  // the overlay looks the same: nothing to redraw
    time.Advance(480);
    overlays.RedrawOtherScreens(true, 0);  // it changes now, after 500 ms in all
    time.Advance(20);
    // The last draw was 20 ms ago, far short of 500, so it is the broadcast that makes the next
    // call redraw.
    overlays.Broadcast(0);  // a new slide may move it
    overlays.RedrawOtherScreens(true, 0);
    // The second entry says 500, not 480: the call at 20 ms that drew nothing must not use up the
    // elapsed time either.
    EXPECT_EQ(log, (std::vector<std::string>{"second draw 2 0 device", "second draw 2 500 device",
                                             "second draw 2 20 device"}));
    EXPECT_EQ(screens[1].Buffer().Pixel(0, 0), Rgb(1, 2, 3));
    EXPECT_EQ(screens[1].Buffer().Pixel(1, 1), Rgb(50, 60, 70));
    EXPECT_EQ(screens[1].LastFrame().Pixel(0, 0), Rgb(50, 60, 70));
}

}  // namespace
}  // namespace lumivane

#include <gtest/gtest.h>

#include <numbers>

#include "common/Random.h"
#include "overlays/AnalogClock.h"
#include "overlays/OverlayPlacement.h"
#include "OverlayTestSupport.h"

namespace lumivane {
namespace {

constexpr Color32 kFace = Rgb(0, 0, 255);
constexpr Color32 kHand = Rgb(255, 0, 0);
constexpr Color32 kScreen = Rgb(0, 128, 0);

// A 41 x 41 face; a hand is a bar from the centre (20, 20) up to y = 3, at the face's size.
Bitmap32 HandPicture()
{
    Bitmap32 hand = Filled(41, 41, 0);
    for (int y = 3; y <= 20; ++y)
        hand.SetPixel(20, y, kHand);
    return hand;
}

class ClockTest : public ::testing::Test {
protected:
    ClockTest() : time({2024, 5, 17, 6, 0, 0}) { provider.SetPicture("o:clock:face", Filled(41, 41, kFace)); }

    // The clock drawn once on a 200 x 100 screen; returns the frame.
    Bitmap32 DrawOnce(TOverlayAnimationAnalogClock& clock)
    {
        Bitmap32 frame = Filled(200, 100, kScreen);
        clock.Draw(frame, false, 1, 0);
        return frame;
    }

    VirtualTime time;
    FakeProvider provider;
};

TEST(HandAngles, HalfPastThree)
{
    const HandAngles a = HandAnglesAt(15, 30, 0);
    // The hour counts 0..23: 15 o'clock is a full turn past 3.
    EXPECT_DOUBLE_EQ(a.Hour - 2 * std::numbers::pi, 3.5 * std::numbers::pi / 6);
    EXPECT_DOUBLE_EQ(a.Minute, std::numbers::pi);
    EXPECT_DOUBLE_EQ(a.Second, 0);
    // The minute hand moves on with the seconds; the second hand steps.
    EXPECT_DOUBLE_EQ(HandAnglesAt(0, 0, 30).Minute, 0.5 * std::numbers::pi / 30);
}

TEST_F(ClockTest, EachHandPointsAtTheLocalTime)
{
    struct Case {
        const char* Key;
        LocalDateTime Time;
        // On the face, where the hand's bar lies at that time. The bar's pixels are centred
        // half a pixel right of the pivot (20, 20), so a turn moves that half pixel too.
        Point Tip;
    };
    const Case cases[] = {
        {"o:clock:hand sec", {2024, 5, 17, 6, 0, 15}, {34, 20}},   // the 3
        {"o:clock:hand min", {2024, 5, 17, 6, 45, 0}, {5, 19}},    // the 9
        {"o:clock:hand h", {2024, 5, 17, 18, 0, 0}, {19, 34}},     // the 6
        {"o:clock:hand sec", {2024, 5, 17, 6, 0, 0}, {20, 5}},     // the 12
    };
    for (const auto& c : cases) {
        FakeProvider hands = provider;
        hands.SetPicture(c.Key, HandPicture());
        time.SetLocal(c.Time);
        TOverlayAnimationAnalogClock clock(&hands);
        ASSERT_TRUE(clock.Ready());
        const Bitmap32 frame = DrawOnce(clock);
        const Point origin{clock.Face().Left, clock.Face().Top};
        EXPECT_EQ(frame.Pixel(origin.X + c.Tip.X, origin.Y + c.Tip.Y), kHand) << c.Key;
        // Nowhere else along the other three directions.
        int handPixels = 0;
        for (int y = 0; y < 41; ++y)
            for (int x = 0; x < 41; ++x)
                handPixels += frame.Pixel(origin.X + x, origin.Y + y) == kHand;
        EXPECT_EQ(handPixels, 18) << c.Key;
    }
}

TEST_F(ClockTest, ComposesOnlyWhenTheShownSecondChanges)
{
    time.SetLocal({2024, 5, 17, 7, 0, 0, 0});  // exactly the full hour: the first draw still composes
    TOverlayAnimationAnalogClock clock(&provider);
    DrawOnce(clock);
    EXPECT_EQ(clock.Compositions(), 1);
    time.Advance(999);
    DrawOnce(clock);
    EXPECT_EQ(clock.Compositions(), 1);
    EXPECT_EQ(clock.MsUntilChange(), 1);
    time.Advance(1);
    DrawOnce(clock);
    EXPECT_EQ(clock.Compositions(), 2);
    // Exactly an hour without a draw still shows the new hour.
    time.Advance(3'600'000);
    DrawOnce(clock);
    EXPECT_EQ(clock.Compositions(), 3);
}

TEST_F(ClockTest, KeepsItsSpacingFromTheEdgesOfItsCorner)
{
    provider.SetInteger("o:clock:position", opBottomRight);
    provider.SetInteger("o:clock:spacing", 20);
    TOverlayAnimationAnalogClock clock(&provider);
    DrawOnce(clock);
    EXPECT_EQ(clock.Face().GetRect(), (Rect{139, 39, 180, 80}));
    EXPECT_EQ(provider.GetValue("ClockPos"), "5");
}

// A host resizes the saver's window: the next frame has another size, and the clock moves to
// its corner of that frame at once (not at the next slide), keeping a random corner it drew.
TEST_F(ClockTest, AFrameOfAnotherSizeMovesTheClockToItsCornerOfThatFrame)
{
    for (const bool random : {false, true}) {
        SCOPED_TRACE(random ? "random corner" : "fixed corner");
        RandomSeed(5);
        provider.SetInteger("o:clock:position", random ? opRandom : opBottomRight);
        provider.SetInteger("o:clock:spacing", 20);
        TOverlayAnimationAnalogClock clock(&provider);
        DrawOnce(clock);
        // The top-left place is the same on every frame: a slide that draws another.
        while (clock.Position() == opTopLeft) {
            clock.Notify(0);
            DrawOnce(clock);
        }
        const std::int32_t corner = clock.Position();
        const Rect before = clock.Face().GetRect();

        Bitmap32 smaller = Filled(120, 90, kScreen);
        clock.Draw(smaller, false, 1, 0);
        EXPECT_EQ(clock.Position(), corner);
        const Point expected = CornerPlacement(corner, {120, 90}, {41, 41}, 20);
        EXPECT_EQ(clock.Face().GetRect(), Rect::FromSize(expected.X, expected.Y, 41, 41));
        EXPECT_NE(clock.Face().GetRect(), before) << "a corner that does not move shows nothing";
        EXPECT_EQ(smaller.Pixel(expected.X + 20, expected.Y + 20), kFace);
        // Back at the first size it is where it was.
        DrawOnce(clock);
        EXPECT_EQ(clock.Face().GetRect(), before);
    }
}

TEST_F(ClockTest, TheFacesTransparencySurvivesWhereNoHandCovers)
{
    Bitmap32 face = Filled(41, 41, kFace);
    face.SetPixel(0, 0, 0);
    face.SetPixel(40, 0, Argb(128, 0, 0, 255));
    provider.SetPicture("o:clock:face", face);
    provider.SetPicture("o:clock:hand sec", HandPicture());
    TOverlayAnimationAnalogClock clock(&provider);
    const Bitmap32 frame = DrawOnce(clock);
    const int left = clock.Face().Left;
    const int top = clock.Face().Top;
    EXPECT_EQ(frame.Pixel(left, top), kScreen);
    EXPECT_EQ(frame.Pixel(left + 40, top), Rgb(0, 64, 128));
}

TEST_F(ClockTest, WithoutAUsableFaceThereIsNoClock)
{
    // A face whose header claims 20000 x 20000 is never decoded.
    std::vector<std::uint8_t> huge = PngBytes(Filled(2, 2, kFace));
    huge[16] = 0, huge[17] = 0, huge[18] = 0x4E, huge[19] = 0x20;
    huge[20] = 0, huge[21] = 0, huge[22] = 0x4E, huge[23] = 0x20;
    const std::vector<std::uint8_t> whole = PngBytes(Filled(4, 4, kFace));
    const std::vector<std::vector<std::uint8_t>> faces = {
        {},                               // an empty entry
        {'G', 'I', 'F', '8', '9', 'a'},   // not a PNG
        std::vector<std::uint8_t>(whole.begin(), whole.begin() + 30),  // cut short
        huge,
    };
    for (const auto& bytes : faces) {
        provider.Entries["o:clock:face"] = bytes;
        EXPECT_FALSE(TOverlayAnimationAnalogClock(&provider).Ready()) << bytes.size() << " bytes";
    }
    provider.Entries.erase("o:clock:face");
    EXPECT_FALSE(TOverlayAnimationAnalogClock(&provider).Ready());
    EXPECT_FALSE(TOverlayAnimationAnalogClock(nullptr).Ready());
}

TEST_F(ClockTest, AHandThatIsNotAPictureIsLeftOut)
{
    provider.SetText("o:clock:hand min", "not a picture");
    TOverlayAnimationAnalogClock clock(&provider);
    ASSERT_TRUE(clock.Ready());
    const Bitmap32 frame = DrawOnce(clock);
    EXPECT_EQ(frame.Pixel(clock.Face().Left + 20, clock.Face().Top + 5), kFace);
}

TEST_F(ClockTest, ARandomClockAvoidsAFixedCalendarAtEverySlide)
{
    RandomSeed(3);
    provider.SetInteger("o:clock:position", opRandom);
    provider.SetValue("CalendPos", "4");
    TOverlayAnimationAnalogClock clock(&provider);
    std::set<int> corners;
    for (int slide = 0; slide < 200; ++slide) {
        clock.Notify(0);
        DrawOnce(clock);
        ASSERT_NE(clock.Position(), opBottomLeft);
        corners.insert(clock.Position());
    }
    EXPECT_EQ(corners.size(), 6u);
    // Without a new slide it stays where it is.
    const Rect placed = clock.Face().GetRect();
    DrawOnce(clock);
    EXPECT_EQ(clock.Face().GetRect(), placed);
}

}  // namespace
}  // namespace lumivane

/*
 * Tests the calendar overlay from its date arithmetic up to its place beside the clock. The
 * fixture stops time just before midnight and fills a FakeProvider with settings; a test changes
 * those first, then builds the calendar, draws it into a black frame and inspects pixels,
 * rectangles or the render count. The provider also works in the other direction, since the
 * overlays write their chosen position back to it. The last test hands a copy of it to
 * SaverOverlays and drives both overlays through many slides.
 */
#include <gtest/gtest.h>

#include <set>

#include "common/Random.h"
#include "overlays/AnalogClock.h"
#include "overlays/Calendar.h"
#include "overlays/OverlayPlacement.h"
#include "overlays/SaverOverlays.h"
#include "platform/TextDrawing.h"
#include "OverlayTestSupport.h"

namespace lumivane {
namespace {

// The same colour as the setting 0xFA141E in the fixture: FA is 250, 14 is 20 and 1E is 30.
constexpr Color32 kMonth = Rgb(250, 20, 30);
constexpr Color32 kMark = Rgb(255, 0, 255);

TEST(CalendarGrid, PitchesRoundHalvesToEven)
{
    // The unscaled pitches are 87 and 77, so half of each ends in .5 and shows the rounding: 43.5
    // goes up to 44 and 38.5 down to 38, the even neighbour both times.
    const CalendarGrid half = CalendarGridAt(0.5);
    EXPECT_EQ(half.ColumnStep, 44);  // 43.5
    EXPECT_EQ(half.RowStep, 38);     // 38.5
    EXPECT_EQ(half.TitleRise, 165);
    EXPECT_EQ(CalendarGridAt(0).ColumnStep, 0);
}

TEST(CalendarGrid, TheGridAlwaysStartsInThePreviousMonth)
{
    struct Case {
        int Year, Month;
        bool SundayFirst;
        LocalDateTime Start;
    };
    // The start is the first day of the week that holds the 1st, and a week earlier if that is the
    // 1st itself. 1 May 2024 is two days after a Monday, which gives 29 April; 1 April is a
    // Monday, which gives 25 March.
    const Case cases[] = {
        {2024, 4, false, {2024, 3, 25}},  // 1 April 2024 is a Monday: a full week earlier
        {2024, 5, false, {2024, 4, 29}},  // a Wednesday
        {2024, 9, true, {2024, 8, 25}},   // a Sunday, Sunday first
        {2024, 9, false, {2024, 8, 26}},  // the same Sunday in the last column
        {2025, 1, true, {2024, 12, 29}},  // across the year
    };
    for (const auto& c : cases) {
        const LocalDateTime start = CalendarGridStart(c.Year, c.Month, c.SundayFirst);
        // Only the date fields are copied, so a time of day in the result cannot upset the
        // comparison.
        EXPECT_EQ((LocalDateTime{start.Year, start.Month, start.Day}), c.Start) << c.Year << "-" << c.Month;
    }
}

class CalendarTest : public ::testing::Test {
protected:
    // One and a half seconds before midnight, so a test can cross into the next day in small
    // steps.
    CalendarTest() : time({2024, 5, 17, 23, 59, 58, 500})
    {
        provider.SetPicture("o:cld:bg", Filled(700, 800, Rgb(240, 240, 230)));
        // This stands for scale 1: the pixel tests measure with the unscaled 330, 87 and 77.
        provider.SetInteger("o:cld:aspect", 100'000'000);
        provider.SetText("o:cld:font", kTestFont);
        provider.SetInteger("o:cld:monthc", 0xFA141E);
        provider.SetInteger("o:cld:months", 24);
        provider.SetInteger("o:cld:dates", 12);
        provider.SetInteger("o:cld:outdates", 12);
        provider.SetPicture("o:cld:todaybg", Filled(60, 50, kMark));
    }

    Bitmap32 DrawOnce(TOverlayAnimationCalendar& calendar)
    {
        Bitmap32 frame = Filled(1920, 1080, Rgb(0, 0, 0));
        calendar.Draw(frame, false, 1, 0);
        return frame;
    }

    // The cell of today's date for the locale the tests run in.
    Point ExpectedTodayCell(const LocalDateTime& today)
    {
        // Day 6 is Sunday, so the locale counts the week from Monday as 0.
        const bool sundayFirst = LocaleFirstDayOfWeek() == 6;
        // Walks the 42 cells from the grid's start, with the middle column and the third row as 0.
        // With Monday first, 17 May 2024 is 18 days after 29 April, two rows and four columns on,
        // so its cell is {1, 0}. The month is compared too, because the 29th and 30th of April are
        // in the same grid as those of May.
        LocalDateTime date = CalendarGridStart(today.Year, today.Month, sundayFirst);
        for (int r = -2; r <= 3; ++r)
            for (int c = -3; c <= 3; ++c, date = AddDays(date, 1))
                if (date.Month == today.Month && date.Day == today.Day)
                    return {c, r};
        return {0, 0};
    }

    VirtualTime time;
    FakeProvider provider;
};

TEST_F(CalendarTest, RendersOnceADayAndAgainAfterMidnight)
{
    // Without the font the face would not hold the expected text, so the tests that look at it are
    // skipped.
    if (!TestFontAvailable())
        GTEST_SKIP() << "the test font is not installed";
    TOverlayAnimationCalendar calendar(&provider);
    ASSERT_TRUE(calendar.Ready());
    // The constructor has already rendered the face; the first draw on the same day uses that one.
    EXPECT_EQ(calendar.Renders(), 1);
    EXPECT_EQ(calendar.TodayCell(), ExpectedTodayCell({2024, 5, 17}));
    DrawOnce(calendar);
    // Now 23:59:59.500, still the 17th, so the next draw must not render again.
    time.Advance(1000);
    DrawOnce(calendar);
    EXPECT_EQ(calendar.Renders(), 1);
    time.Advance(500);  // 00:00:00.000 on the 18th
    DrawOnce(calendar);
    EXPECT_EQ(calendar.Renders(), 2);
    EXPECT_EQ(calendar.TodayCell(), ExpectedTodayCell({2024, 5, 18}));
    // Into the next month: the 1st of June is marked, not the 1st of May's grid.
    time.SetLocal({2024, 6, 1, 8, 0, 0});
    DrawOnce(calendar);
    EXPECT_EQ(calendar.Renders(), 3);
    EXPECT_EQ(calendar.TodayCell(), ExpectedTodayCell({2024, 6, 1}));
}

TEST_F(CalendarTest, TheFaceCarriesTheTitleInItsColourAndTodaysMark)
{
    if (!TestFontAvailable())
        GTEST_SKIP() << "the test font is not installed";
    TOverlayAnimationCalendar calendar(&provider);
    const Bitmap32& face = calendar.Face().Bitmap;
    ASSERT_EQ(face.GetSize(), (Size{700, 800}));
    // The title is centred 330 units above the centre; its band holds opaque title pixels
    // only in the title's colour, and nothing of it reaches the corners.
    int titlePixels = 0;
    // With the centre at y 400 the band covers rows 50 to 89.
    for (int y = 400 - 330 - 20; y < 400 - 330 + 20; ++y) {
        for (int x = 0; x < 700; ++x) {
            const Color32 p = face.Pixel(x, y);
            // Smoothed edges are partly transparent and are left out; only full pixels must match
            // the colour exactly.
            if (AlphaOf(p) == 255) {
                ++titlePixels;
                ASSERT_EQ(p, kMonth) << x << "," << y;
            }
        }
    }
    // Without this the loop would also pass on a face with no title.
    EXPECT_GT(titlePixels, 50);
    // The face holds no background of its own, so an untouched corner is fully transparent.
    EXPECT_EQ(face.Pixel(0, 0), 0u);
    // Today's mark lies under the cell of the 17th: its corner shows the mark's colour.
    const Point cell = calendar.TodayCell();
    // The mark is 60 by 50, hence half of each back from the cell's centre, and the face's centre
    // is at 350, 400. For cell {1, 0} the corner is at 407, 375. The checks look one pixel inside
    // it and one pixel to its left.
    const int left = -30 + cell.X * 87 + 350;
    const int top = -25 + cell.Y * 77 + 400;
    EXPECT_EQ(face.Pixel(left + 1, top + 1), kMark);
    EXPECT_EQ(face.Pixel(left - 1, top + 1), 0u);
}

TEST_F(CalendarTest, AFrameShowsTheFaceOverTheBackground)
{
    if (!TestFontAvailable())
        GTEST_SKIP() << "the test font is not installed";
    // A see-through background makes the blending count: the black frame, the background and the
    // face all have a share in the result.
    Bitmap32 translucent = Filled(700, 800, Argb(160, 20, 40, 200));
    provider.SetPicture("o:cld:bg", translucent);
    TOverlayAnimationCalendar calendar(&provider);
    const Bitmap32 frame = DrawOnce(calendar);
    // The same as blending the background and then the face, to rounding.
    Bitmap32 expected = Filled(1920, 1080, Rgb(0, 0, 0));
    calendar.Background().Draw(expected);
    calendar.Face().Draw(expected);
    int textPixels = 0;
    for (int y = 0; y < 1080; ++y)
        for (int x = 0; x < 1920; ++x) {
            const Color32 a = frame.Pixel(x, y);
            const Color32 b = expected.Pixel(x, y);
            // Each channel may be off by one; comparing the packed values would turn one step in
            // red into a difference of thousands.
            for (const int shift : {0, 8, 16, 24})
                ASSERT_LE(std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)), 1)
                    << x << "," << y;
            // The background gives about 13 of red over black, so more than 100 can only come from
            // the face.
            textPixels += b != Filled(1, 1, 0).Pixel(0, 0) && RedOf(b) > 100;
        }
    EXPECT_GT(textPixels, 50);
}

TEST_F(CalendarTest, MarginsKeepTheBackgroundOffTheEdges)
{
    provider.SetInteger("o:cld:position", opBottomRight);
    provider.SetInteger("o:cld:spacing", 10);
    provider.SetInteger("o:cld:marginright", 6);
    TOverlayAnimationCalendar calendar(&provider);
    DrawOnce(calendar);
    // The spacing applies to both edges, the right margin only to its own: 10 + 6 on the right, 10
    // at the bottom.
    EXPECT_EQ(calendar.Background().GetRect().Right, 1920 - 16);
    EXPECT_EQ(calendar.Background().GetRect().Bottom, 1080 - 10);
    // The face has no placement of its own; it takes the background's.
    EXPECT_EQ(calendar.Face().GetRect(), calendar.Background().GetRect());
    EXPECT_EQ(provider.GetValue("CalendPos"), "5");
}

TEST_F(CalendarTest, BadSettingsDrawNothingOutOfPlace)
{
    // Scale 0 collapses the layout onto the centre; huge sizes and a font that does not
    // exist still give a face of the background's size.
    provider.SetInteger("o:cld:aspect", 0);
    provider.SetInteger("o:cld:months", 2'000'000'000);
    provider.SetText("o:cld:font", "No Such Font Anywhere");
    TOverlayAnimationCalendar calendar(&provider);
    ASSERT_TRUE(calendar.Ready());
    EXPECT_EQ(calendar.Face().Bitmap.GetSize(), (Size{700, 800}));
    provider.SetInteger("o:cld:aspect", 2'000'000'000);
    provider.SetInteger("o:cld:months", 40);
    TOverlayAnimationCalendar large(&provider);
    EXPECT_EQ(large.Face().Bitmap.GetSize(), (Size{700, 800}));
    // The background picture decides whether the calendar is ready; the odd values above did not.
    provider.Entries.erase("o:cld:bg");
    EXPECT_FALSE(TOverlayAnimationCalendar(&provider).Ready());
}

TEST_F(CalendarTest, ClockAndCalendarBothRandomNeverShareACorner)
{
    // A fixed seed makes the 300 random placements the same on every run.
    RandomSeed(11);
    provider.SetInteger("o:cld:position", opRandom);
    provider.SetPicture("o:clock:face", Filled(100, 100, Rgb(1, 1, 1)));
    provider.SetInteger("o:clock:position", opRandom);
    Screens screens;
    SaverOverlays overlays(screens);
    auto owned = std::make_unique<FakeProvider>(provider);
    // The overlays take over the copy, so the test keeps a plain pointer to read what they write.
    // It is valid only while they hold the provider.
    FakeProvider* shared = owned.get();
    overlays.CreateAnimatedOverlays(std::move(owned), false, false);
    ASSERT_TRUE(overlays.AnimatedOverlays.Lists[0][0]);
    ASSERT_TRUE(overlays.AnimatedOverlays.Lists[0][1]);
    // The casts rely on the clock being entry 0 and the calendar entry 1 of the first list.
    auto& clock = static_cast<TOverlayAnimationAnalogClock&>(*overlays.AnimatedOverlays.Lists[0][0]);
    auto& calendar = static_cast<TOverlayAnimationCalendar&>(*overlays.AnimatedOverlays.Lists[0][1]);
    Bitmap32 frame = Filled(1920, 1080, 0);
    std::set<std::pair<int, int>> pairs;
    for (int slide = 0; slide < 300; ++slide) {
        // What the end of each transition does: a new slide, then the next frames.
        for (auto& overlay : overlays.AnimatedOverlays.Lists[0])
            overlay->Notify(0);
        overlays.DrawAnimatedOverlays(frame, false, 0);
        // Both are notified before either is drawn, so this holds for the positions picked for the
        // same slide.
        ASSERT_NE(clock.Position(), calendar.Position()) << "slide " << slide;
        EXPECT_EQ(shared->GetValue("ClockPos"), std::to_string(clock.Position()));
        EXPECT_EQ(shared->GetValue("CalendPos"), std::to_string(calendar.Position()));
        pairs.insert({clock.Position(), calendar.Position()});
    }
    // Shows that the positions do change; two overlays fixed in different corners would pass every
    // check in the loop.
    EXPECT_GT(pairs.size(), 30u);
}

}  // namespace
}  // namespace lumivane

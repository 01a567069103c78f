/*
 * Checks the text form of window sizes in both directions and the scaling of a wanted size into
 * the room a screen offers. Parsing gives an optional, so a rejected text is told apart from a
 * size. Fitting keeps the proportions, rounds down and stops at one pixel.
 */
#include <gtest/gtest.h>

#include "common/SizeText.h"

namespace lumivane {
namespace {

TEST(WindowSizeText, ReadsWidthByHeightWithinTheLimits)
{
    EXPECT_EQ(ParseWindowSize("1280x720"), (Size{1280, 720}));
    EXPECT_EQ(ParseWindowSize("640X480"), (Size{640, 480}));
    EXPECT_EQ(ParseWindowSize("32*8192"), (Size{32, 8192}));
    // The rows 31x100 and 100x8193 lie one step outside the limits of 32 and 8192. The
    // eleven-digit number has to fail, not wrap round into the range.
    for (const char* bad : {"", "x", "1280", "1280x", "x720", "1280x720x3", "31x100", "100x8193", "0x0", "-640x480",
                            "+640x480", " 640x480", "640x480 ", "640 x 480", "0x280x720", "1e3x720",
                            "99999999999x720"})
        EXPECT_FALSE(ParseWindowSize(bad).has_value()) << '"' << bad << '"';
    EXPECT_EQ(WindowSizeText({1280, 720}), "1280x720");
}

TEST(WindowSizeText, FittingKeepsTheShapeAndNeverGrows)
{
    struct Case {
        Size Wanted, Room, Expected;
    };
    // In 1600x600 the height ratio 600/720 is the smaller, so the width becomes 1280 * 600 / 720 =
    // 1066.67, cut to 1066.
    const Case cases[] = {
        {{1280, 720}, {1920, 1080}, {1280, 720}},  // fits: unchanged, not enlarged
        {{1280, 720}, {1280, 720}, {1280, 720}},
        {{1280, 720}, {1024, 768}, {1024, 576}},   // the width limits
        {{1280, 720}, {1600, 600}, {1066, 600}},   // the height limits (rounded down)
        {{8192, 8192}, {1366, 705}, {705, 705}},
        {{8192, 32}, {100, 100}, {100, 1}},        // never below one pixel
        {{1280, 720}, {0, 0}, {1, 1}},             // no room reported at all
    };
    for (const Case& c : cases) {
        const Size fitted = FitWindowSize(c.Wanted, c.Room);
        EXPECT_EQ(fitted, c.Expected) << WindowSizeText(c.Wanted) << " in " << WindowSizeText(c.Room) << " gave "
                                      << WindowSizeText(fitted);
    }
}

}  // namespace
}  // namespace lumivane

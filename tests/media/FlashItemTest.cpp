/*
 * Checks the play limit and end detection a Flash item starts with, and the movie size read from
 * its bytes, plain or compressed.
 */
#include <gtest/gtest.h>

#include "media/FlashItem.h"
#include "swf/SwfHeader.h"
#include "swfgen/SwfWriter.h"

namespace lumivane {
namespace {

struct DurationCase {
    std::int32_t Duration;
    bool EndDetection;
    std::int32_t Stored;
};

TEST(FlashItem, DayLimitReplacesUntilStoppedAndNoDetection)
{
    // Both negative durations become 86400 seconds, one day; only -2 also turns end detection off,
    // and 0 stays 0.
    for (const DurationCase& c : {DurationCase{30, true, 30}, DurationCase{-1, true, 86400},
                                  DurationCase{-2, false, 86400}, DurationCase{0, true, 0},
                                  DurationCase{86400, true, 86400}}) {
        SCOPED_TRACE(c.Duration);
        const FlashItemStart start = StartFlashItem(c.Duration);
        EXPECT_EQ(start.EndDetection, c.EndDetection);
        EXPECT_EQ(start.DurationSeconds, c.Stored);
        // A later showing of the same item: the day limit with end detection.
        const FlashItemStart again = StartFlashItem(start.DurationSeconds);
        // For -2 the second call gets the stored 86400, so detection is on again: it stays off for
        // one showing only.
        EXPECT_TRUE(again.EndDetection);
        EXPECT_EQ(again.DurationSeconds, c.Stored);
    }
}

TEST(FlashItem, MovieSizeOfCompressedMoviesComesFromTheInflatedBody)
{
    for (const SwfCompression compression : {SwfCompression::None, SwfCompression::Zlib, SwfCompression::Lzma}) {
        SwfMovieSpec plan;
        plan.Width = 640;
        plan.Height = 360;
        plan.Compression = compression;
        EXPECT_EQ(FlashMovieSize(WriteSwfMovie(plan)), (Size{640, 360}));
    }
    // Bytes with a GIF signature must throw, not yield a size.
    EXPECT_THROW(FlashMovieSize({'G', 'I', 'F', '8', '9', 'a', 0, 0, 0}), SwfError);
}

}  // namespace
}  // namespace lumivane

/*
 * Turns a Flash item's stored duration into start values and reads a movie's size.
 */
#include "media/FlashItem.h"

#include "swf/SwfHeader.h"

namespace lumivane {

FlashItemStart StartFlashItem(std::int32_t durationSeconds)
{
    FlashItemStart start;
    start.EndDetection = durationSeconds != kFlashNoEndDetection;
    // -1 gives 86400 with end detection, -2 gives 86400 without, 30 stays 30.
    start.DurationSeconds = durationSeconds < 0 ? kFlashDayLimitSeconds : durationSeconds;
    return start;
}

Size FlashMovieSize(const std::vector<std::uint8_t>& movie)
{
    const SwfHeader header = ReadSwfHeader(movie.data(), movie.size());
    return {header.Width(), header.Height()};
}

}  // namespace lumivane

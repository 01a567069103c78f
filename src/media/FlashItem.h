#pragma once

#include <cstdint>
#include <vector>

#include "common/Geometry.h"

namespace lumivane {

// A Flash item's DurationSeconds: > 0 seconds, -1 until the movie stops, -2 no end detection.
constexpr std::int32_t kFlashUntilStopped = -1;
constexpr std::int32_t kFlashNoEndDetection = -2;
// The limit that replaces -1 and -2 once the item has been shown (a day, in seconds).
constexpr std::int32_t kFlashDayLimitSeconds = 86400;

struct FlashItemStart {
    bool EndDetection = false;        // FlashTimer runs
    std::int32_t DurationSeconds = 0; // what the item table holds from now on
};

// What starting a Flash item with `durationSeconds` means: end detection unless -2, and -1
// and -2 become a day, so a later showing of the same item has a limit and end detection.
FlashItemStart StartFlashItem(std::int32_t durationSeconds);

// The movie's size in pixels from its header (compressed bodies inflated as far as the
// frame rectangle). Throws SwfError for a movie whose header cannot be read or whose size
// is absurd: the item then fails.
Size FlashMovieSize(const std::vector<std::uint8_t>& movie);

}  // namespace lumivane

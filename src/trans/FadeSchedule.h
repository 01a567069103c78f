#pragma once

#include <cstdint>

namespace lumivane {

// The pacing of Crossfade and Fade To Black: the opacity rises by Step per frame and each
// frame waits DelayMs (10..25 ms), so about 255 / Step frames fill the duration.
struct FadeSchedule {
    double Step = 1.1;
    int DelayMs = 0;
};

FadeSchedule ComputeFadeSchedule(std::int32_t durationMs);

}  // namespace lumivane

/*
 * Looks up transition durations by clamped speed.
 */
#include "trans/EffectSpeed.h"

#include <algorithm>

namespace lumivane {

std::int32_t EffectSpeedDuration(int speed)
{
    // Speed 12 becomes 10, so entry 9 gives 500 ms.
    return EffectSpeedDurations[std::clamp(speed, kMinEffectSpeed, kMaxEffectSpeed) - 1];
}

}  // namespace lumivane

#include "media/AnimationPacing.h"

#include <algorithm>

namespace lumivane {

std::optional<std::uint32_t> NextTickDelay(const PacingInput& input)
{
    std::optional<std::uint32_t> delay;
    auto consider = [&delay](std::uint32_t ms) { delay = delay ? std::min(*delay, ms) : ms; };
    // Due times wrap with the clock; the signed difference says whether one is past.
    auto untilDue = [&input](std::uint32_t due) {
        const auto ahead = static_cast<std::int32_t>(due - input.Now);
        return static_cast<std::uint32_t>(std::max<std::int32_t>(ahead, 0));
    };
    if (input.ZoomRunning)
        consider(0);
    if (input.GifFrameDue)
        consider(untilDue(*input.GifFrameDue));
    if (input.OverlayChangeDue)
        consider(untilDue(*input.OverlayChangeDue));
    if (delay)
        delay = std::max(*delay, kDisplayFrameMs);
    return delay;
}

}  // namespace lumivane

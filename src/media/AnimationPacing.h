#pragma once

#include <cstdint>
#include <optional>

namespace lumivane {

// The slide animation ticks only when the screen can change. While something moves it
// ticks no faster than a display refreshes; when the next change is at a known time (the
// next frame of a GIF, the next second of a clock) it sleeps until then; when nothing can
// change it does not tick at all. The motion itself is computed from MsClock, so the pace
// changes how often the picture is drawn, never where it is.
inline constexpr std::uint32_t kDisplayFrameMs = 16;

// What can change the screen after the tick at Now.
struct PacingInput {
    std::uint32_t Now = 0;
    // When the GIF's current frame has stayed its time and the next one is due; none when
    // there is no animated GIF or it has stopped on its last frame.
    std::optional<std::uint32_t> GifFrameDue;
    // The slow zoom has not yet reached its end.
    bool ZoomRunning = false;
    // When the animated overlays (clock, calendar) next change; none without any.
    std::optional<std::uint32_t> OverlayChangeDue;
};

// Milliseconds from Now to the next tick, at least kDisplayFrameMs; none when nothing can
// change and the animation should not tick again. A due time already past asks for the next
// tick a display frame from now.
std::optional<std::uint32_t> NextTickDelay(const PacingInput& input);

}  // namespace lumivane

#pragma once

#include <cstdint>
#include <optional>

namespace lumivane {

// The setting "Stretch" is the sum of a size code and a position code. The position only
// means something for the sizes that can leave the picture smaller than the screen (None
// and ShrinkOnly), so the stored values are 0 to 6.
enum class SizeChoice : std::int32_t {
    Fit = 0,         // resize to fit the screen, keeping the aspect ratio
    Stretch = 1,     // stretch to fill the screen exactly
    None = 2,        // do not change the size
    ShrinkOnly = 4,  // resize only if too big to fit, keeping the aspect ratio
    Fill = 6,        // resize to fill the screen, keeping the aspect ratio
};

enum class PositionChoice : std::int32_t {
    Centre = 0,
    Random = 1,
};

// What a stored value selects. A value outside 0..6 selects nothing, and a size without a
// position (Fit, Stretch, Fill) selects no position, so the dialog keeps its own choices.
struct StretchChoices {
    std::optional<SizeChoice> Size;
    std::optional<PositionChoice> Position;
};

StretchChoices DecodeStretch(std::int32_t stored);
// The position is added only to the size codes None and ShrinkOnly.
std::int32_t EncodeStretch(SizeChoice size, PositionChoice position);

}  // namespace lumivane

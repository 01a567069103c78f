#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/Geometry.h"

namespace lumivane {

// The sides a window size given on a command line may have. Below the smallest no
// picture, caption or clock is readable; above the largest the show's screen buffers
// (several 32-bit bitmaps of that size) would take gigabytes.
constexpr int kSmallestWindowSide = 32;
constexpr int kLargestWindowSide = 8192;

// "1280x720" (also with "X" or "*") as a size; nothing for any other text or for a side
// outside kSmallestWindowSide..kLargestWindowSide.
std::optional<Size> ParseWindowSize(std::string_view text);

// "1280x720".
std::string WindowSizeText(Size size);

// The largest size of the same shape as `wanted` that fits into `room`; `wanted` itself when
// it fits already. Neither side becomes smaller than 1.
Size FitWindowSize(Size wanted, Size room);

}  // namespace lumivane

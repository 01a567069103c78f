#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "common/Bitmap32.h"

namespace lumivane {

// The colour of the first frame's transparent palette entry of a GIF, opaque (0xFFRRGGBB);
// none when the frame has no transparent entry, the entry lies outside its palette, or the
// bytes are not a GIF up to the first frame. Reads only the header, the palettes and the
// extensions before the first frame; every length is checked against the bytes given.
std::optional<Color32> GifTransparentColor(std::span<const std::uint8_t> bytes);

}  // namespace lumivane

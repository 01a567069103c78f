#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "common/Bitmap32.h"
#include "common/Geometry.h"

namespace lumivane {

// JPEG pictures through libjpeg-turbo, straight into a bitmap's own (reused) pixel store,
// and at a reduced size when the picture is shown smaller than it is: the DCT scaling of
// the decoder gives a half, quarter or eighth-size picture for a fraction of the work of
// the full one. The EXIF orientation is applied, so every size here is the upright one.

// Whether the bytes begin like a JPEG file.
bool LooksLikeJpeg(std::span<const std::uint8_t> bytes);

// The EXIF orientation (1 to 8) the file's APP1 segment gives; 1 when there is none.
int JpegOrientation(std::span<const std::uint8_t> bytes);

// The upright size of the picture, from its frame header; none when the header cannot be
// read.
std::optional<Size> JpegUprightSize(std::span<const std::uint8_t> bytes);

// The upright size the decoder gives for the smallest scale (1, 1/2, 1/4 or 1/8) whose picture is
// at least `wanted` in both directions; the full size when no smaller scale covers it.
Size JpegScaledSize(Size upright, Size wanted);

// Decodes the picture into `out` (its memory is reused when large enough), opaque, at the
// smallest of those scales that covers `wanted` (the full size when none is given). False when
// libjpeg-turbo cannot decode it cleanly (a damaged file, CMYK pictures): the caller then
// uses another decoder; `out` is unspecified.
bool DecodeJpeg(std::span<const std::uint8_t> bytes, Bitmap32& out, std::optional<Size> wanted = {});

}  // namespace lumivane

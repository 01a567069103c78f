#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace lumivane::pack {

// What a camera writes into a JPEG's EXIF block that a slide show wants.
struct ExifInfo {
    // When the picture was taken, "YYYY:MM:DD HH:MM:SS" as EXIF writes it (so that text
    // order is time order): DateTimeOriginal, else the picture's DateTime.
    std::optional<std::string> DateTaken;
    // How to turn the stored pixels upright, 1 (as stored) to 8; 1 when not given.
    int Orientation = 1;
};

// Reads the EXIF block (APP1 "Exif") of a JPEG file image. Nothing is read outside the
// bytes given and every offset is checked, so a damaged or hostile file gives an empty
// result, never more; a file that is not a JPEG gives an empty result too.
ExifInfo ReadExif(std::span<const std::uint8_t> jpeg);

}  // namespace lumivane::pack

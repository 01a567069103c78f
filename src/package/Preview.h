#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumivane {

// The preview run reads only the trailer and block 2, never the texts or tables, so it
// starts at once even for large packages. Neither function throws.

// The preview picture's bytes (a BMP file image); empty for a file without a package, a
// package without a preview picture, or a block that cannot be read.
std::vector<std::uint8_t> ReadPreviewPicture(const std::string& programFile);

// Extracts the preview picture into "SSIMG.BMP" in the temporary folder and returns that
// file's path, or an empty text when there is nothing to show. The caller loads the
// picture and deletes the file right after.
std::string ExtractPreviewPicture(const std::string& programFile);

}  // namespace lumivane

#pragma once

#include <optional>

#include "common/Bitmap32.h"

namespace lumivane {

class PackageReader;
struct TPackageTrailer;

// The saver's logo from the package's logo block (zlib), decoded by its LogoType (".GIF",
// ".PNG", ".JPG", ".JPEG", ".BMP", any letter case). A GIF's transparent colour becomes
// transparent; a PNG keeps its alpha; every other picture is opaque. None when the package
// has no logo or it does not decode: the logo is then left out without a message.
std::optional<Bitmap32> LoadLogo(const PackageReader& package, const TPackageTrailer& trailer);

}  // namespace lumivane

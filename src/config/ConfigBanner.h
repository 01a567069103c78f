#pragma once

#include <QImage>

namespace lumivane {

class PackageReader;

// The settings banner: the package's block 3, a picture file stored raw. A null image when
// the package has none, or when the block is not a picture the decoders read; never throws.
QImage ReadConfigBanner(const PackageReader& package);

}  // namespace lumivane

#pragma once

#include "pack/PackageWriter.h"

#include <string>
#include <vector>

namespace lumivane::pack {

// Reads a package manifest (JSON, described in docs/manifest.md) into a description.
// Files named in the manifest are relative to the manifest's folder. Throws PackError
// naming the manifest, the key and the file concerned; unknown keys are errors.
// `inputs`, when given, receives the paths of the files the manifest names.
PackageDescription ParseManifest(const std::string& manifestPath, std::vector<std::string>* inputs = nullptr);

// What the engine will not show as the manifest says (no items, an item type nothing
// decodes, effect numbers above 120, Seconds of 0 or less, a size mode out of range, a
// caption on a video or Flash item), each naming its key path. The package builds anyway.
std::vector<std::string> ManifestWarnings(const PackageDescription& description);

}  // namespace lumivane::pack

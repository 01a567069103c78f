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

}  // namespace lumivane::pack

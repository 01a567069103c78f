#pragma once

#include "pack/PackageWriter.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace lumivane::pack {

// One finding about a manifest: where it is (line, key path) and what is wrong.
struct ManifestMessage {
    bool IsError = true;
    int Line = 0;      // 1-based; 0 when the manifest as a whole is meant
    int Column = 0;    // only for JSON syntax errors
    std::string Path;  // key path, e.g. items[3].SizeMode; empty for the whole manifest
    std::string Text;
};

// A manifest read as far as it could be: the description (complete only without errors),
// the files it names and every error and warning, in the order of the manifest's text.
struct ManifestReading {
    PackageDescription Description;
    std::vector<std::string> Inputs;
    std::vector<ManifestMessage> Messages;

    int ErrorCount() const;
};

// Reads a package manifest (JSON, described in docs/manifest.md) into a description.
// Files named in the manifest are relative to the manifest's folder. Nothing stops at the
// first mistake: every error (unknown keys, wrong types and names, missing files, texts
// outside the code page, ...) and every warning is collected.
ManifestReading ReadManifest(const std::string& manifestPath);

// "m.json:12: items[3].SizeMode: ..." or "m.json:14: warning: items[4]: ...".
std::string FormatManifestMessage(const std::string& manifestPath, const ManifestMessage& message);

// Prints every message of the reading to err, each line starting with `prefix`, and after
// errors a last line with their count. Returns whether the manifest is free of errors.
bool ReportManifest(const std::string& manifestPath, const ManifestReading& reading, std::ostream& err,
                    const std::string& prefix = "lumivane-pack: ");

// The same as ReadManifest for callers that only want a description: throws PackError
// listing every error, one a line. `inputs`, when given, receives the files it names.
PackageDescription ParseManifest(const std::string& manifestPath, std::vector<std::string>* inputs = nullptr);

// What the engine will not show as the manifest says (no items, an item type nothing
// decodes, effect numbers above 120, Seconds of 0 or less, a size mode out of range, a
// caption on a video or Flash item), each naming its key path. The package builds anyway.
std::vector<std::string> ManifestWarnings(const PackageDescription& description);

}  // namespace lumivane::pack

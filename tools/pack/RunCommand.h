#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "common/Geometry.h"

namespace lumivane::pack {

// `lumivane-pack run MANIFEST.json [--size WxH] [--engine PATH]`: the saver a manifest
// describes, built into a private temporary folder and played in an ordinary window, so
// that an author sees a change in seconds without the screen being taken over.
struct RunOptions {
    std::string Manifest;
    Size WindowSize{1280, 720};
    std::string Engine;  // empty: `lumivane` beside this program, else on the PATH
};

// The arguments after "run"; the error text when they are wrong.
std::optional<std::string> ParseRunArguments(const std::vector<std::string>& arguments, RunOptions& options);

// Builds and plays; returns the engine's exit status (128 + the signal that ended it), or
// 1 when the saver cannot be built or started. SIGINT, SIGTERM and SIGHUP reaching this
// program are passed on to the engine, which ends its show in order; the temporary folder
// is deleted in every case.
int RunInWindow(const RunOptions& options, std::ostream& out, std::ostream& err);

}  // namespace lumivane::pack

#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace lumivane::pack {

// The whole `lumivane-pack` command: arguments without the program name; returns the exit
// status. main() calls this; tests call it directly.
//   build MANIFEST.json -o OUT [--engine ENGINE]
//   inspect [--json] FILE
//   run MANIFEST.json [--size WxH] [--engine ENGINE]
int RunPackCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace lumivane::pack

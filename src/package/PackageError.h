#pragma once

#include <stdexcept>
#include <string>

namespace lumivane {

// The one error of package reading. Reading the package is all-or-nothing: whoever reads
// the trailer, the texts, the directory or the tables catches this type, shows the one
// error message and ends the run. The text says what was wrong, for diagnostics only.
class PackageError : public std::runtime_error {
public:
    explicit PackageError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace lumivane

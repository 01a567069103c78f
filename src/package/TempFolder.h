#pragma once

#include <stdexcept>
#include <string>

namespace lumivane {

// No private temporary folder can be had; the text says why. It is not a package failure:
// only the work that needs a file fails with it.
class TempFolderUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The package's temporary folder: a per-user private folder, never a fixed name directly in
// a shared /tmp. In order of preference: $LUMIVANE_TEMP_DIR (tests point it elsewhere),
// $XDG_RUNTIME_DIR/lumivane/, the user's cache folder ($XDG_CACHE_HOME or ~/.cache) +
// lumivane/tmp/. The folder is created with mode 0700; an existing one must be a real
// directory (not a symbolic link) owned by the user and is narrowed to 0700. The result
// ends with '/' and file names are appended to it directly.
//
// Throws TempFolderUnavailable when no such folder can be had (an explicit
// $LUMIVANE_TEMP_DIR that is unusable is an error, not a reason to fall back). Ask for it
// only for work that writes a file: a picture decoded from memory needs none and must not
// fail for want of a folder.
std::string GetTempFolder();

// Creates (or replaces) a private file for writing: any existing entry of that name is
// removed first and the new file is created exclusively without following links, mode
// 0600, so a planted link can never redirect the write. Returns the descriptor or -1.
int CreateTempFile(const std::string& path);

}  // namespace lumivane

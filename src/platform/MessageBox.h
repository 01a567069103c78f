#pragma once

#include <string>

namespace lumivane {

// An error message box with an OK button. With LUMIVANE_NONINTERACTIVE=1 it prints the
// caption and the text to standard error instead and returns at once, as if OK had been
// pressed, so scripts and CI see the error. The caption is Windows-1252 like the package's
// texts (it is the saver's name), the text UTF-8.
void ShowErrorMessage(const std::string& caption, const std::string& text);

bool NonInteractive();

}  // namespace lumivane

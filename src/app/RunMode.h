#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lumivane {

// How the program was asked to run, decided once from the file name and the command line.
enum class RunMode {
    FullScreen,      // "/s": the saver on every monitor
    Preview,         // "/p <window id>": the preview picture inside a host window
    Configuration,   // "/c", no argument, anything else: the settings dialog
    PasswordChange,  // "/a": no counterpart here, the run ends at once
    Presentation,    // the file's extension is .exe in any case: full screen with a toolbar
};

struct RunModeChoice {
    RunMode Mode = RunMode::Configuration;
    // The letter after the switch character of the first argument, upper-cased; empty when
    // there is none. It decides the password check on exit.
    std::string SwitchLetter;
    // The host window of a preview, or the parent of a password change, when the second
    // argument is a whole number.
    std::optional<unsigned long long> WindowId;
};

// `executable` is the path of the running program; `arguments` exclude the program name.
RunModeChoice SelectRunMode(const std::string& executable, const std::vector<std::string>& arguments);

// The part of a file name from its last dot, dot included, upper-cased ("" without a dot).
std::string UpperExtension(const std::string& path);

}  // namespace lumivane

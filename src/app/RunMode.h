#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/Geometry.h"

namespace lumivane {

// How the program was asked to run, decided once from the file name and the command line.
enum class RunMode {
    FullScreen,      // "/s": the saver on every monitor
    Preview,         // "/p <window id>": the preview picture inside a host window
    Configuration,   // "/c", no argument, anything else: the settings dialog
    PasswordChange,  // "/a": no counterpart here, the run ends at once
    Presentation,    // the file's extension is .exe in any case: full screen with a toolbar
    Host,            // "--window-id ID", "--root" or XSCREENSAVER_WINDOW: the show inside a window of a host
    Windowed,        // "--windowed WxH": the show in an ordinary window of its own, for authors
    Help,            // "--help": the usage on standard output
    Version,         // "--version"
    UsageError,      // arguments the program does not understand: the usage on standard error
};

struct RunModeChoice {
    RunMode Mode = RunMode::Configuration;
    // The letter after the switch character of the first argument, upper-cased; empty when
    // there is none. It decides the password check on exit.
    std::string SwitchLetter;
    // The host window of a preview or a host run, or the parent of a password change, when
    // it was given as a whole number (decimal, or hexadecimal after "0x").
    std::optional<unsigned long long> WindowId;
    // The size a windowed run asks for.
    std::optional<Size> WindowSize;
    // A host run on the root window of the screen ("--root" without XSCREENSAVER_WINDOW).
    bool RootWindow = false;
    // What is wrong with the arguments of a UsageError.
    std::string Error;
};

// `executable` is the path of the running program; `arguments` exclude the program name.
// `hostWindow` is the value of XSCREENSAVER_WINDOW, or nullptr when it is not set.
RunModeChoice SelectRunMode(const std::string& executable, const std::vector<std::string>& arguments,
                            const char* hostWindow = nullptr);

// A window id as X11 tools print it: decimal, or hexadecimal after "0x" or "0X".
std::optional<unsigned long long> ParseWindowId(const std::string& text);

// The part of a file name from its last dot, dot included, upper-cased ("" without a dot).
std::string UpperExtension(const std::string& path);

// The text of --help; `program` is the name the program was started under.
std::string UsageText(const std::string& program);

}  // namespace lumivane

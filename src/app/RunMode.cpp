#include "app/RunMode.h"

#include <cctype>
#include <charconv>

#include "common/SizeText.h"

namespace lumivane {

namespace {

std::string ToUpper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

RunModeChoice Only(RunMode mode)
{
    RunModeChoice choice;
    choice.Mode = mode;
    return choice;
}

RunModeChoice UsageError(std::string error)
{
    RunModeChoice choice;
    choice.Mode = RunMode::UsageError;
    choice.Error = std::move(error);
    return choice;
}

// The window a host names in its environment, as XScreenSaver and xsecurelock hand it to
// the programs they start.
RunModeChoice HostWindowFromEnvironment(const char* hostWindow)
{
    const std::optional<unsigned long long> id = ParseWindowId(hostWindow);
    if (!id)
        return UsageError(std::string("XSCREENSAVER_WINDOW is not a window id: ") + hostWindow);
    RunModeChoice choice;
    choice.Mode = RunMode::Host;
    choice.WindowId = id;
    return choice;
}

}  // namespace

std::optional<unsigned long long> ParseWindowId(const std::string& text)
{
    int base = 10;
    std::size_t start = 0;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        start = 2;
    }
    // from_chars takes no sign and no prefix of its own, so "+5", "-5" and "0x-5" fail here.
    unsigned long long value = 0;
    const char* first = text.data() + start;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(first, end, value, base);
    if (error != std::errc() || ptr != end || first == end)
        return std::nullopt;
    return value;
}

std::string UpperExtension(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return ToUpper(path.substr(dot));
}

RunModeChoice SelectRunMode(const std::string& executable, const std::vector<std::string>& arguments,
                            const char* hostWindow)
{
    for (const std::string& argument : arguments) {
        if (argument == "--help")
            return Only(RunMode::Help);
        if (argument == "--version")
            return Only(RunMode::Version);
    }

    // The options of the Linux hosts, in both spellings: XScreenSaver 6 passes "--root",
    // older hosts and hand-written lines "-root" and "-window-id ID".
    bool hostArguments = false;
    bool root = false;
    std::optional<unsigned long long> windowId;
    std::optional<Size> windowSize;
    std::vector<std::string> others;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--windowed" || StartsWith(argument, "--windowed=")) {
            std::string value;
            if (const auto equals = argument.find('='); equals != std::string::npos)
                value = argument.substr(equals + 1);
            else if (i + 1 < arguments.size())
                value = arguments[++i];
            else
                return UsageError("--windowed needs a size, e.g. 1280x720");
            windowSize = ParseWindowSize(value);
            if (!windowSize)
                return UsageError("not a window size: " + value + " (WIDTHxHEIGHT, each side "
                                  + std::to_string(kSmallestWindowSide) + " to " + std::to_string(kLargestWindowSide)
                                  + ")");
        } else if (argument == "-root" || argument == "--root") {
            hostArguments = root = true;
        } else if (argument == "-window-id" || argument == "--window-id" || StartsWith(argument, "--window-id=")) {
            hostArguments = true;
            std::string value;
            if (const auto equals = argument.find('='); equals != std::string::npos)
                value = argument.substr(equals + 1);
            else if (i + 1 < arguments.size())
                value = arguments[++i];
            else
                return UsageError(argument + " needs a window id");
            windowId = ParseWindowId(value);
            if (!windowId)
                return UsageError("not a window id: " + value + " (decimal, or hexadecimal as 0x...)");
        } else if (StartsWith(argument, "--")) {
            return UsageError("unknown option " + argument);
        } else {
            others.push_back(argument);
        }
    }
    if (windowSize) {
        if (hostArguments)
            return UsageError("--windowed cannot be combined with a host window");
        if (!others.empty())
            return UsageError("--windowed cannot be combined with " + others.front());
        RunModeChoice choice;
        choice.Mode = RunMode::Windowed;
        choice.WindowSize = windowSize;
        return choice;
    }
    if (hostArguments) {
        if (!others.empty())
            return UsageError("a host window cannot be combined with " + others.front());
        if (windowId) {
            RunModeChoice choice;
            choice.Mode = RunMode::Host;
            choice.WindowId = windowId;
            return choice;
        }
        // "--root" means the host's window when the host names one, as for every program
        // XScreenSaver starts; otherwise the root window of the screen itself.
        if (hostWindow && *hostWindow)
            return HostWindowFromEnvironment(hostWindow);
        RunModeChoice choice;
        choice.Mode = RunMode::Host;
        choice.RootWindow = root;
        return choice;
    }

    RunModeChoice choice;
    if (UpperExtension(executable) == ".EXE") {
        choice.Mode = RunMode::Presentation;
        return choice;
    }
    // xsecurelock starts its saver modules with the window in the environment and no
    // argument at all.
    if (arguments.empty() && hostWindow && *hostWindow)
        return HostWindowFromEnvironment(hostWindow);

    // Only the character after the switch character counts: "/s", "-S" and "/saver" all
    // start the saver; "s" alone, without a switch character, does not.
    if (!arguments.empty() && arguments[0].size() >= 2)
        choice.SwitchLetter = ToUpper(arguments[0].substr(1, 1));

    // "/c:1234" carries its window after a colon; "/p 1234" in the second argument.
    std::string windowArgument = arguments.size() >= 2 ? arguments[1] : std::string();
    if (windowArgument.empty() && !arguments.empty()) {
        const auto colon = arguments[0].find(':');
        if (colon != std::string::npos)
            windowArgument = arguments[0].substr(colon + 1);
    }

    if (choice.SwitchLetter == "P") {
        choice.Mode = RunMode::Preview;
        choice.WindowId = ParseWindowId(windowArgument);
    } else if (choice.SwitchLetter == "S") {
        choice.Mode = RunMode::FullScreen;
    } else if (choice.SwitchLetter == "A") {
        choice.Mode = RunMode::PasswordChange;
        choice.WindowId = ParseWindowId(windowArgument);
    } else {
        choice.Mode = RunMode::Configuration;
    }
    return choice;
}

std::string UsageText(const std::string& program)
{
    return "Usage: " + program + " [/s | /p WINDOW | /c | --root | --window-id WINDOW | --windowed WxH]\n"
           "Plays the screen saver packed into this file.\n"
           "\n"
           "  /s                    the saver, full screen on every monitor (also -s)\n"
           "  /p WINDOW             the preview picture inside the X11 window WINDOW\n"
           "  /c, no argument       the settings dialog\n"
           "  --root, -root         the show in the window of the host that started it\n"
           "                        (XSCREENSAVER_WINDOW), else on the root window\n"
           "  --window-id WINDOW    the show inside the X11 window WINDOW (also -window-id)\n"
           "  --windowed WxH        the whole show in an ordinary window of that size (as\n"
           "                        1280x720), smaller when the screen is: for trying a\n"
           "                        saver out; Esc, q or closing the window ends it\n"
           "  --help                this text\n"
           "  --version             the version of the engine\n"
           "\n"
           "WINDOW is decimal or hexadecimal (0x...). With XSCREENSAVER_WINDOW set and no\n"
           "argument the show runs inside that window, as xsecurelock starts its savers.\n"
           "A copy of the saver named *.exe runs as a full-screen presentation.\n"
           "SIGTERM, SIGINT and SIGHUP end the run as the user's exit does.\n";
}

}  // namespace lumivane

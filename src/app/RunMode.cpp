#include "app/RunMode.h"

#include <cctype>
#include <charconv>

namespace lumivane {

namespace {

std::string ToUpper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::optional<unsigned long long> ParseWindowId(const std::string& text)
{
    unsigned long long value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || ptr != end || text.empty())
        return std::nullopt;
    return value;
}

}  // namespace

std::string UpperExtension(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return ToUpper(path.substr(dot));
}

RunModeChoice SelectRunMode(const std::string& executable, const std::vector<std::string>& arguments)
{
    RunModeChoice choice;
    if (UpperExtension(executable) == ".EXE") {
        choice.Mode = RunMode::Presentation;
        return choice;
    }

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

}  // namespace lumivane

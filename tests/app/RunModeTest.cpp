/*
 * Checks how SelectRunMode turns an executable name, its arguments and an optional window from the
 * environment into a run mode. Tables of command lines feed the tests: one for the classic
 * switches, one for host windows and one for windowed runs. Each row is passed through the
 * function and compared field by field with the expected choice. Window numbers are also tried
 * directly through ParseWindowId. Nothing here opens a window or depends on an earlier call, so
 * the rows can run in any order.
 */
#include <gtest/gtest.h>

#include <optional>

#include "app/RunMode.h"

namespace lumivane {
namespace {

struct RunModeCase {
    const char* Executable;
    std::vector<std::string> Arguments;
    RunMode Expected;
    // Upper case whatever the argument used, and empty when no switch decided the mode, as for a
    // presentation that was given /c.
    const char* Letter;
};

// GoogleTest finds this overload through the type's namespace and shows the row as a command line
// in its messages, instead of dumping its bytes.
void PrintTo(const RunModeCase& c, std::ostream* out)
{
    *out << c.Executable;
    for (const std::string& argument : c.Arguments)
        *out << " " << argument;
}

class RunModeSelection : public ::testing::TestWithParam<RunModeCase> {};

TEST_P(RunModeSelection, ChoosesTheModeFromTheNameAndTheFirstArgument)
{
    const RunModeCase& c = GetParam();
    const RunModeChoice choice = SelectRunMode(c.Executable, c.Arguments);
    EXPECT_EQ(choice.Mode, c.Expected);
    EXPECT_EQ(choice.SwitchLetter, c.Letter);
}

// A switch needs a slash or a dash: a bare s is ignored, while /saver counts as S and /c:1234 as
// C. The .exe ending counts in any case and beats a switch, but it must end the file name itself,
// so /opt/v1.exe/demo is no presentation.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunModeSelection,
    ::testing::Values(RunModeCase{"/opt/demo.scr", {}, RunMode::Configuration, ""},
                      RunModeCase{"/opt/demo.scr", {"/s"}, RunMode::FullScreen, "S"},
                      RunModeCase{"/opt/demo.SCR", {"-S"}, RunMode::FullScreen, "S"},
                      RunModeCase{"/opt/demo.scr", {"/saver"}, RunMode::FullScreen, "S"},
                      RunModeCase{"/opt/demo.scr", {"s"}, RunMode::Configuration, ""},
                      RunModeCase{"/opt/demo.scr", {"/c:1234"}, RunMode::Configuration, "C"},
                      RunModeCase{"/opt/demo.scr", {"/p", "1234"}, RunMode::Preview, "P"},
                      RunModeCase{"/opt/demo.scr", {"/a"}, RunMode::PasswordChange, "A"},
                      RunModeCase{"/opt/demo", {"/s"}, RunMode::FullScreen, "S"},
                      RunModeCase{"/opt/demo.exe", {"/c"}, RunMode::Presentation, ""},
                      RunModeCase{"/opt/Demo.ExE", {}, RunMode::Presentation, ""},
                      RunModeCase{"/opt/v1.exe/demo", {"/s"}, RunMode::FullScreen, "S"}));

// The rows above run under the suite name Cases/RunModeSelection, so these plain tests can use the
// bare name without mixing two fixture classes in one suite.
TEST(RunModeSelection, PreviewTakesItsHostWindowWhenItIsANumber)
{
    EXPECT_EQ(SelectRunMode("x.scr", {"/p", "1234"}).WindowId, 1234u);
    EXPECT_EQ(SelectRunMode("x.scr", {"/p", "0x4a0000b"}).WindowId, 0x4a0000bu);
    EXPECT_FALSE(SelectRunMode("x.scr", {"/p"}).WindowId.has_value());
    // A number with trailing letters is refused whole; it must not be read as 12.
    EXPECT_FALSE(SelectRunMode("x.scr", {"/p", "12ab"}).WindowId.has_value());
}

TEST(RunModeSelection, WindowIdsAreDecimalOrHexadecimal)
{
    EXPECT_EQ(ParseWindowId("4194310"), 4194310u);
    EXPECT_EQ(ParseWindowId("0x400006"), 0x400006u);
    EXPECT_EQ(ParseWindowId("0XAbC"), 0xABCu);
    // Digits must fill the text to its end. Signs are refused even after 0x, as are a trailing
    // blank and the g that is no hexadecimal digit. The long row of nines does not fit 64 bits and
    // must give no value instead of a wrapped one.
    for (const char* bad : {"", "0x", "-5", "+5", "0x-5", "12 ", "0x1g", "99999999999999999999999"})
        EXPECT_FALSE(ParseWindowId(bad).has_value()) << bad;
}

// One command line together with the environment a host would start it with.
struct HostCase {
    const char* Executable;
    std::vector<std::string> Arguments;
    const char* Environment;  // XSCREENSAVER_WINDOW, or nullptr
    RunMode Expected;
    std::optional<unsigned long long> Window;
    // True when the root window is asked for and the environment names none, being either unset or
    // empty.
    bool Root;
};

void PrintTo(const HostCase& c, std::ostream* out)
{
    *out << c.Executable;
    for (const std::string& argument : c.Arguments)
        *out << " " << argument;
    // An empty value is printed as well, because the rows tell it apart from an unset one, which
    // is null here.
    if (c.Environment)
        *out << " with XSCREENSAVER_WINDOW=" << c.Environment;
}

class HostRunSelection : public ::testing::TestWithParam<HostCase> {};

TEST_P(HostRunSelection, TakesTheHostsWindowFromTheArgumentsOrTheEnvironment)
{
    const HostCase& c = GetParam();
    // The environment's value is handed in as an argument, so the test never has to change the
    // variable of its own process.
    const RunModeChoice choice = SelectRunMode(c.Executable, c.Arguments, c.Environment);
    // On a mismatch the choice's own error text is printed, which tells why a row unexpectedly
    // became a usage error.
    EXPECT_EQ(choice.Mode, c.Expected) << choice.Error;
    EXPECT_EQ(choice.WindowId, c.Window);
    EXPECT_EQ(choice.RootWindow, c.Root);
}

constexpr auto kNoWindow = std::nullopt;

// An explicit number beats the environment: --window-id=77 with 0x99 gives 77. One dash or two
// make no difference, nor does a value after a blank or an equals sign. --help wins even after /s.
// With --root, an empty environment value means the root window, but the unreadable 0xZZ is an
// error and does not fall back to it.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostRunSelection,
    ::testing::Values(
        HostCase{"s.scr", {"-window-id", "1234"}, nullptr, RunMode::Host, 1234u, false},
        HostCase{"s.scr", {"--window-id", "0x4c"}, nullptr, RunMode::Host, 0x4cu, false},
        HostCase{"s.scr", {"--window-id=77"}, "0x99", RunMode::Host, 77u, false},
        // XScreenSaver: --root means its window when it names one.
        HostCase{"s.scr", {"--root"}, "0x99", RunMode::Host, 0x99u, false},
        HostCase{"s.scr", {"-root"}, nullptr, RunMode::Host, kNoWindow, true},
        HostCase{"s.scr", {"--root"}, "", RunMode::Host, kNoWindow, true},
        // xsecurelock: the window in the environment and no argument.
        HostCase{"s.scr", {}, "4194310", RunMode::Host, 4194310u, false},
        // Any run-mode argument wins over the environment.
        HostCase{"s.scr", {"/s"}, "0x99", RunMode::FullScreen, kNoWindow, false},
        HostCase{"s.scr", {"/c"}, "0x99", RunMode::Configuration, kNoWindow, false},
        // A presentation stays one unless a host window is asked for in so many words.
        HostCase{"s.exe", {}, "0x99", RunMode::Presentation, kNoWindow, false},
        HostCase{"s.exe", {"--window-id", "5"}, nullptr, RunMode::Host, 5u, false},
        HostCase{"s.scr", {"/s", "--help"}, nullptr, RunMode::Help, kNoWindow, false},
        HostCase{"s.exe", {"--version"}, nullptr, RunMode::Version, kNoWindow, false},
        // What cannot be understood is said, not guessed.
        HostCase{"s.scr", {"--window-id"}, nullptr, RunMode::UsageError, kNoWindow, false},
        HostCase{"s.scr", {"-window-id", "window"}, nullptr, RunMode::UsageError, kNoWindow, false},
        HostCase{"s.scr", {"--root", "/s"}, nullptr, RunMode::UsageError, kNoWindow, false},
        HostCase{"s.scr", {"--fullscreen"}, nullptr, RunMode::UsageError, kNoWindow, false},
        HostCase{"s.scr", {}, "not-a-window", RunMode::UsageError, kNoWindow, false},
        HostCase{"s.scr", {"--root"}, "0xZZ", RunMode::UsageError, kNoWindow, false}));

TEST(RunModeSelection, WindowedRunsTakeTheirSizeAndNothingElse)
{
    struct Case {
        const char* Executable;
        std::vector<std::string> Arguments;
        const char* Environment;
        RunMode Expected;
        // Empty for each row that ends in a usage error, so a refused run must not leave a
        // half-accepted size behind.
        std::optional<Size> WindowSize;
    };
    // 10x10 is well formed and still refused, so a size has to be usable as well as readable.
    // Another mode argument is an error on either side of --windowed, while a window from the
    // environment is merely overruled.
    const Case cases[] = {
        {"s.scr", {"--windowed", "1280x720"}, nullptr, RunMode::Windowed, Size{1280, 720}},
        {"s.scr", {"--windowed=800x600"}, nullptr, RunMode::Windowed, Size{800, 600}},
        // Asked for in so many words, it wins over a presentation's name and a host's window.
        {"s.exe", {"--windowed", "640x480"}, nullptr, RunMode::Windowed, Size{640, 480}},
        {"s.scr", {"--windowed", "640x480"}, "0x99", RunMode::Windowed, Size{640, 480}},
        {"s.scr", {"--windowed"}, nullptr, RunMode::UsageError, std::nullopt},
        {"s.scr", {"--windowed", "big"}, nullptr, RunMode::UsageError, std::nullopt},
        {"s.scr", {"--windowed", "10x10"}, nullptr, RunMode::UsageError, std::nullopt},
        {"s.scr", {"--windowed", "640x480", "/s"}, nullptr, RunMode::UsageError, std::nullopt},
        {"s.scr", {"/s", "--windowed", "640x480"}, nullptr, RunMode::UsageError, std::nullopt},
        {"s.scr", {"--windowed", "640x480", "--root"}, nullptr, RunMode::UsageError, std::nullopt},
        {"s.scr", {"--window-id", "5", "--windowed=640x480"}, nullptr, RunMode::UsageError, std::nullopt},
    };
    for (const Case& c : cases) {
        std::string name = c.Executable;
        for (const std::string& argument : c.Arguments)
            name += " " + argument;
        // Names the row in each failure below; a plain loop would otherwise report the same source
        // line for all of them.
        SCOPED_TRACE(name);
        const RunModeChoice choice = SelectRunMode(c.Executable, c.Arguments, c.Environment);
        EXPECT_EQ(choice.Mode, c.Expected) << choice.Error;
        EXPECT_EQ(choice.WindowSize, c.WindowSize);
        // A refusal has to come with a text, because that is what the user gets to see.
        if (c.Expected == RunMode::UsageError) {
            EXPECT_FALSE(choice.Error.empty());
        }
    }
}

}  // namespace
}  // namespace lumivane

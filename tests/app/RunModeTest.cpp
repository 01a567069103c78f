#include <gtest/gtest.h>

#include "app/RunMode.h"

namespace lumivane {
namespace {

struct RunModeCase {
    const char* Executable;
    std::vector<std::string> Arguments;
    RunMode Expected;
    const char* Letter;
};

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

TEST(RunModeSelection, PreviewTakesItsHostWindowWhenItIsANumber)
{
    EXPECT_EQ(SelectRunMode("x.scr", {"/p", "1234"}).WindowId, 1234u);
    EXPECT_FALSE(SelectRunMode("x.scr", {"/p"}).WindowId.has_value());
    EXPECT_FALSE(SelectRunMode("x.scr", {"/p", "12ab"}).WindowId.has_value());
}

}  // namespace
}  // namespace lumivane

/*
 * Runs the wallpaper command against a host that answers from its fields and logs, in order, the
 * calls that have an outside effect. A test changes a field to make one stage fail, then reads
 * Steps to see how far the command got and Traces to see whether the failure was reported. An
 * unchanged host describes a successful run, so each failure case differs from it in one field.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "show/WallpaperCommand.h"

namespace lumivane {
namespace {

class RecordingWallpaperHost final : public WallpaperHost {
public:
    std::int32_t CurrentPicture() const override { return Picture; }
    std::int32_t Stretch() const override { return StretchSetting; }
    void ShowSettingMessage() override { Steps.push_back("message"); }
    std::string WallpaperFolder() override { return Folder; }
    bool WriteWallpaperBitmap(std::int32_t item, const std::string& path) override
    {
        // Logged before the result is returned, so a write that fails still counts as a step.
        Steps.push_back("write " + std::to_string(item) + " " + path);
        return Writes;
    }
    bool SetDesktopWallpaper(const std::string& path, bool stretched) override
    {
        Steps.push_back("desktop " + path + (stretched ? " stretched" : " centred"));
        return DesktopTakesIt;
    }
    void Trace(const std::string& text) override { Traces.push_back(text); }

    std::int32_t Picture = 2;
    std::int32_t StretchSetting = 0;
    std::string Folder = "/home/u/.local/share/lumivane/";
    bool Writes = true;
    bool DesktopTakesIt = true;
    // CurrentPicture, Stretch and WallpaperFolder add no entry, so asking for a setting does not
    // lengthen the list.
    std::vector<std::string> Steps;
    std::vector<std::string> Traces;
};

TEST(WallpaperCommand, ThePictureOnScreenIsWrittenThenGivenToTheDesktop)
{
    RecordingWallpaperHost host;
    EXPECT_EQ(SetCurrentImageAsWallpaper(host), WallpaperResult::Set);
    const std::string path = "/home/u/.local/share/lumivane/Screen Saver Wallpaper.bmp";
    EXPECT_EQ(host.Steps, (std::vector<std::string>{"message", "write 2 " + path, "desktop " + path + " centred"}));
}

TEST(WallpaperCommand, OnlyStretchOneStretches)
{
    // The range covers both sides of 1: treating every nonzero setting as stretched would fail at
    // -1 and at 2.
    for (int stretch = -1; stretch <= 6; ++stretch)
        EXPECT_EQ(WallpaperStretched(stretch), stretch == 1) << stretch;
    RecordingWallpaperHost host;
    host.StretchSetting = 1;
    SetCurrentImageAsWallpaper(host);
    EXPECT_NE(host.Steps.back().find(" stretched"), std::string::npos);
}

TEST(WallpaperCommand, FailuresAreTracedAndStopTheCommand)
{
    RecordingWallpaperHost none;
    none.Picture = -1;  // a Flash movie or a video on screen
    EXPECT_EQ(SetCurrentImageAsWallpaper(none), WallpaperResult::NoPicture);
    // Not even the message may appear, so the picture has to be checked before anything visible
    // happens.
    EXPECT_TRUE(none.Steps.empty());

    RecordingWallpaperHost noFolder;
    noFolder.Folder.clear();
    EXPECT_EQ(SetCurrentImageAsWallpaper(noFolder), WallpaperResult::NoFolder);
    // An empty folder string means there is no folder; by then the message has already been shown.
    EXPECT_EQ(noFolder.Steps, std::vector<std::string>{"message"});
    EXPECT_EQ(noFolder.Traces.size(), 1u);

    RecordingWallpaperHost damaged;
    damaged.Writes = false;
    EXPECT_EQ(SetCurrentImageAsWallpaper(damaged), WallpaperResult::NotWritten);
    // The two steps are the message and the attempted write.
    EXPECT_EQ(damaged.Steps.size(), 2u);  // the desktop is not told

    RecordingWallpaperHost refused;
    refused.DesktopTakesIt = false;
    EXPECT_EQ(SetCurrentImageAsWallpaper(refused), WallpaperResult::DesktopRefused);
    EXPECT_EQ(refused.Traces.size(), 1u);
}

}  // namespace
}  // namespace lumivane

/*
 * Runs the wallpaper command as a chain of host calls in which each step needs the one before:
 * picture, folder, file, then desktop. The first step that fails ends the chain with its own
 * result.
 */
#include "show/WallpaperCommand.h"

namespace lumivane {

bool WallpaperStretched(std::int32_t stretch) { return stretch == 1; }

WallpaperResult SetCurrentImageAsWallpaper(WallpaperHost& host)
{
    const std::int32_t item = host.CurrentPicture();
    // Checked before the message is painted, so nothing flashes up when there is no picture to
    // set.
    if (item < 0)
        return WallpaperResult::NoPicture;
    host.ShowSettingMessage();
    const std::string folder = host.WallpaperFolder();
    if (folder.empty()) {
        host.Trace("Wallpaper not set: no data folder");
        return WallpaperResult::NoFolder;
    }
    const std::string path = folder + kWallpaperFileName;
    if (!host.WriteWallpaperBitmap(item, path)) {
        host.Trace("Wallpaper not set: the picture could not be written to " + path);
        return WallpaperResult::NotWritten;
    }
    if (!host.SetDesktopWallpaper(path, WallpaperStretched(host.Stretch()))) {
        host.Trace("Wallpaper not set: the desktop did not take " + path);
        return WallpaperResult::DesktopRefused;
    }
    host.Trace("Wallpaper set: " + path);
    return WallpaperResult::Set;
}

}  // namespace lumivane

#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumivane {

// The wallpaper file's name, in the user's data folder.
inline constexpr const char* kWallpaperFileName = "Screen Saver Wallpaper.bmp";

// Only the setting Stretch = 1 stretches the wallpaper over the screen; every other value
// centres it at its own size, untiled.
bool WallpaperStretched(std::int32_t stretch);

// What the wallpaper command needs from the show.
class WallpaperHost {
public:
    virtual ~WallpaperHost() = default;
    // The picture item on screen, -1 while none is (before the first picture, and while a
    // Flash movie or a video plays).
    virtual std::int32_t CurrentPicture() const = 0;
    virtual std::int32_t Stretch() const = 0;
    // "Setting this picture as wallpaper" on the main screen, painted at once.
    virtual void ShowSettingMessage() = 0;
    // The folder the wallpaper file goes to, with a trailing '/'; created when missing.
    // Empty when there is none to be had.
    virtual std::string WallpaperFolder() = 0;
    // The item's picture as stored (the content update's replacement file when it has
    // one) written to `path` as a BMP file: a BMP is copied unchanged, any other picture
    // is decoded at its own size, without the item's effects, and saved as a BMP. The file
    // appears whole or not at all. False when the data cannot be read or decoded, or the
    // file cannot be written.
    virtual bool WriteWallpaperBitmap(std::int32_t item, const std::string& path) = 0;
    // The desktop's wallpaper becomes the file, centred or stretched. False when the
    // desktop could not be told.
    virtual bool SetDesktopWallpaper(const std::string& path, bool stretched) = 0;
    virtual void Trace(const std::string& text) = 0;
};

enum class WallpaperResult { NoPicture, NoFolder, NotWritten, DesktopRefused, Set };

// F2: the picture on screen becomes the desktop's wallpaper while the show goes on. Every
// failure is traced and leaves the show as it was; a wallpaper file written earlier is
// only replaced by a complete new one.
WallpaperResult SetCurrentImageAsWallpaper(WallpaperHost& host);

}  // namespace lumivane

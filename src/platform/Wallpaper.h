#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/Geometry.h"

namespace lumivane {

// The desktops whose wallpaper the saver knows how to set.
enum class DesktopFamily {
    Gnome,     // GNOME, Budgie, Unity, Pantheon: org.gnome.desktop.background
    Cinnamon,  // org.cinnamon.desktop.background
    Mate,      // org.mate.background
    Xfce,      // xfconf, channel xfce4-desktop
    Plasma,    // KDE Plasma's scripting interface over D-Bus
    PlainX,    // an X session without a desktop: the root window itself
    Unsupported,  // nothing this saver can set (a Wayland session of another desktop)
};

// `currentDesktop` is XDG_CURRENT_DESKTOP (a colon-separated list, first match wins);
// `x11` tells whether the session has an X display for the root-window fallback.
DesktopFamily DetectDesktop(std::string_view currentDesktop, bool x11);

// One program run with its argument list; never a shell line.
struct ProgramCall {
    std::string Program;
    std::vector<std::string> Arguments;
    bool Required = true;  // false: a failure is traced and the rest goes on
    bool operator==(const ProgramCall&) const = default;
};

// The calls that make `path` the wallpaper of a settings-driven desktop (GNOME family,
// Cinnamon, MATE, Plasma), centred at its own size or stretched over the screen.
std::vector<ProgramCall> WallpaperCalls(DesktopFamily desktop, const std::string& path, bool stretched);
// Xfce keeps one picture per monitor and workspace: `propertyList` is what
// `xfconf-query -c xfce4-desktop -l` printed; each backdrop in it gets the picture.
std::vector<ProgramCall> XfceWallpaperCalls(const std::string& propertyList, const std::string& path, bool stretched);
// Plasma's script for every desktop (containment), the path as a quoted script string.
std::string PlasmaWallpaperScript(const std::string& path, bool stretched);

// Sets the desktop's wallpaper as the session's desktop wants it set. False, with the
// reason traced, when the desktop could not be told.
bool SetDesktopWallpaper(const std::string& path, bool stretched);

// The root window of the X display shows the picture on every monitor (desktop
// coordinates), centred over black or stretched, and the root pixmap properties
// (_XROOTPMAP_ID, ESETROOT_PMAP_ID) name it, so compositors and terminals see it too. The
// pixmap outlives the saver; the previous one of such a setter is freed.
bool SetRootWindowPicture(const std::string& path, bool stretched, const std::vector<Rect>& monitors);

// The user's data folder for the saver: $XDG_DATA_HOME/lumivane/ (~/.local/share/lumivane/),
// with a trailing '/', created when missing; empty when it cannot be created.
std::string UserDataFolder();

// Writes a picture file as a BMP file at `path`: BMP data unchanged, any other picture
// decoded (the format by `typeHint`, or by its content) and saved at its own size over
// black. The target is replaced only by a complete file. False when the picture cannot be
// decoded or the file cannot be written.
bool WriteBitmapFile(const std::vector<std::uint8_t>& picture, const std::string& typeHint, const std::string& path);

}  // namespace lumivane

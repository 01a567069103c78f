#pragma once

#include <functional>
#include <vector>

#include "common/Bitmap32.h"
#include "common/Geometry.h"

namespace lumivane {

// The two windows onto the outside world the screens need: the monitor list and the
// desktop picture. Each goes through a provider that tests replace.

// The monitors in desktop coordinates, the primary monitor first, then the others in the
// system's order. Default: QGuiApplication::screens(); empty without a GUI application.
using MonitorListProvider = std::function<std::vector<Rect>()>;
std::vector<Rect> MonitorList();
void SetMonitorListProvider(MonitorListProvider provider);  // empty restores the default

// Copies what the desktop shows on one monitor into `canvas` at (0,0): the monitor's
// rectangle, clipped to the canvas; pixels come out opaque. Where the display server
// gives no picture (or the monitor does not exist) the canvas area is painted black.
// Default: QScreen::grabWindow(0) of that monitor.
using DesktopPictureProvider = std::function<bool(Bitmap32& picture, int monitorIndex, const Rect& monitor)>;
void CopyDesktopPicture(Bitmap32& canvas, int monitorIndex);
void SetDesktopPictureProvider(DesktopPictureProvider provider);  // empty restores the default

}  // namespace lumivane

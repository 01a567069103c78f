#pragma once

#include <optional>

#include "common/Geometry.h"

class QWidget;

namespace lumivane {

// Gives a window exactly the geometry of a monitor (desktop coordinates), without border,
// above everything. On X11 the window manager is bypassed, as screen savers do, so the
// geometry and the stacking hold with or without a window manager. Every screen of a
// full-screen run is placed this way. Call before the window is shown.
void PlaceFullScreen(QWidget& window, const Rect& monitor);

// Grabs the keyboard and the mouse for a shown window so that input reaches the saver
// whatever had the focus before (the mouse only with `mouse`: a grabbed mouse reaches no
// child widget). Retries while the window is not yet viewable.
void GrabInput(QWidget& window, bool mouse = true);
void ReleaseInput(QWidget& window);

// Embeds a window into a native host window (a preview, or the show of a host such as
// XScreenSaver); false when the host cannot be used, in which case the window stays an
// ordinary top-level window. The embedded window takes no input: clicks and keys reach the
// host as if the window were not there.
bool EmbedIntoHost(QWidget& window, unsigned long long hostWindowId);

// Places a window on the root window, as programs that draw on the desktop do: the root
// window's whole area, below every other window, outside the window manager. False where
// there is no root window (not X11).
bool PlaceOnRootWindow(QWidget& window);

// The client size of a native window; nothing when it does not exist (any more). Only X11
// can be asked: elsewhere nothing.
std::optional<Size> NativeWindowSize(unsigned long long id);

// The root window of the default screen; 0 where there is none.
unsigned long long RootWindowId();

}  // namespace lumivane

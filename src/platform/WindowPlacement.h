#pragma once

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

// Embeds a window into a native host window (a preview); false when the host cannot be
// used, in which case the window stays an ordinary top-level window.
bool EmbedIntoHost(QWidget& window, unsigned long long hostWindowId);

}  // namespace lumivane

#pragma once

#include "common/Bitmap32.h"

namespace lumivane {

// Frame-sized pixel stores are dear to get from the system: every page of a fresh
// allocation is faulted in on first touch, which costs far more than drawing into it. The
// transition worker and other short-lived owners of frame-sized pictures therefore hand
// their bitmaps back here when done and take them again for the next one. Thread-safe.

// Keeps the bitmap's memory for reuse (a few bitmaps at most; the smallest are dropped).
void RecycleBitmap(Bitmap32&& bitmap);
// Frees every store kept for reuse. The saver calls it when a transition has ended: the
// next one comes seconds later, and a screen's worth of stores for five pictures is too
// much to keep in the meantime (Bitmap32 keeps the pages of the last two freed for the
// next item's composition).
void ReleaseRecycledBitmaps();
// Makes `bitmap` width x height, reusing a recycled store when its own is too small.
// The content is unspecified afterwards.
void SizeFromPool(Bitmap32& bitmap, int width, int height);

}  // namespace lumivane

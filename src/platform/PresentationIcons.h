#pragma once

#include <QIcon>
#include <QPixmap>

namespace lumivane {

// The presentation toolbar's icons, drawn as vector shapes so they are crisp at any scale:
// 0 Play, 1 Pause, 2 Back, 3 Next, 4 Close. Each icon holds a 28 x 28 and a 56 x 56 pixmap
// (for a device pixel ratio of 2) in a normal and a greyed, disabled form.
inline constexpr int kPresentationIconSize = 28;
QIcon PresentationIcon(int index);

// A picture of one icon at `pixelSize` (the tests look at single pixels of it).
QImage DrawPresentationIcon(int index, int pixelSize, bool enabled = true);

// The small close glyph of the exit banner: a white cross in a dark round button, on a
// transparent background, `size` device-independent pixels at `devicePixelRatio`.
QPixmap CloseGlyph(int size, qreal devicePixelRatio);

}  // namespace lumivane

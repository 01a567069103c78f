/*
 * Blends a positioned bitmap onto a frame, skipping an empty one, and resizes and moves it to
 * match a rectangle.
 */
#include "overlays/BitmapOverlay.h"

#include "common/Draw.h"

namespace lumivane {

void TBitmapOverlay::Draw(Bitmap32& target) const
{
    if (Bitmap.IsEmpty())
        return;
    lumivane::Draw(target, {Left, Top}, Bitmap, DrawMode::Blend);
}

void TBitmapOverlay::SetRect(const Rect& rect)
{
    Bitmap.SetSize(rect.Width(), rect.Height());
    Left = rect.Left;
    Top = rect.Top;
}

}  // namespace lumivane

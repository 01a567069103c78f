#pragma once

#include <cstdint>

#include "common/Bitmap32.h"
#include "common/Geometry.h"

namespace lumivane {

// A positioned picture that is composed once and then blended onto frames again and
// again. It covers (Left, Top, Left + width, Top + height); an empty bitmap draws nothing.
//
// This platform has no rendering kit, so every overlay takes the software path: there are
// no textures to keep beside the bitmaps.
class TBitmapOverlay {
public:
    Bitmap32 Bitmap;
    std::int32_t Left = 0;
    std::int32_t Top = 0;

    // Blends the picture onto target at (Left, Top), by each pixel's alpha.
    void Draw(Bitmap32& target) const;

    int Width() const { return Bitmap.Width(); }
    int Height() const { return Bitmap.Height(); }
    bool IsEmpty() const { return Bitmap.IsEmpty(); }
    Rect GetRect() const { return Rect::FromSize(Left, Top, Width(), Height()); }
    // The bitmap takes the rectangle's size (content unspecified until drawn) and the
    // overlay moves to its top-left corner.
    void SetRect(const Rect& rect);
    // Back to 0x0: nothing is drawn until the overlay is filled again.
    void Empty() { Bitmap = Bitmap32{}; }
};

}  // namespace lumivane

#include "display/Placement.h"

#include <cstdint>
#include <cstdlib>

#include "common/Random.h"
#include "display/Arithmetic.h"

namespace lumivane {

namespace {

// Sizes on a screen fit in 32 bits, their products do not.
using Wide = std::int64_t;

Rect Centred(int screenWidth, int screenHeight, int width, int height)
{
    const int left = (screenWidth - width) / 2;
    const int top = (screenHeight - height) / 2;
    return {left, top, left + width, top + height};
}

bool AnyZero(int a, int b, int c, int d) { return a == 0 || b == 0 || c == 0 || d == 0; }

// x = random(|d|), negated when d <= 0: the offset of a picture placed at random in the
// free space d (a negative d moves a too-large picture off the screen by a random amount).
int RandomOffset(int freeSpace)
{
    const int offset = Random(std::abs(freeSpace));
    return freeSpace <= 0 ? -offset : offset;
}

}  // namespace

Rect FitInsideRect(int screenWidth, int screenHeight, int pictureWidth, int pictureHeight)
{
    if (AnyZero(screenWidth, screenHeight, pictureWidth, pictureHeight))
        return {0, 0, screenWidth, screenHeight};
    int width = 0;
    int height = 0;
    // w/h >= W/H without division: w*H >= W*h (sizes are positive).
    if (Wide{pictureWidth} * screenHeight >= Wide{screenWidth} * pictureHeight) {
        width = screenWidth;
        height = static_cast<int>(MulDivRound(screenWidth, pictureHeight, pictureWidth));
    } else {
        height = screenHeight;
        width = static_cast<int>(MulDivRound(screenHeight, pictureWidth, pictureHeight));
    }
    return Centred(screenWidth, screenHeight, width, height);
}

Rect CoverRect(int screenWidth, int screenHeight, int pictureWidth, int pictureHeight)
{
    if (AnyZero(screenWidth, screenHeight, pictureWidth, pictureHeight))
        return {0, 0, screenWidth, screenHeight};
    int width = 0;
    int height = 0;
    if (Wide{pictureWidth} * screenHeight > Wide{screenWidth} * pictureHeight) {
        height = screenHeight;
        width = static_cast<int>(MulDivRound(screenHeight, pictureWidth, pictureHeight));
    } else {
        width = screenWidth;
        height = static_cast<int>(MulDivRound(screenWidth, pictureHeight, pictureWidth));
    }
    return Centred(screenWidth, screenHeight, width, height);
}

Rect PlacePicture(int mode, int screenWidth, int screenHeight, int pictureWidth, int pictureHeight)
{
    const int W = screenWidth;
    const int H = screenHeight;
    const int w = pictureWidth;
    const int h = pictureHeight;
    if (w <= 0 || h <= 0)
        return {0, 0, W, H};
    const bool fits = W >= w && H >= h;
    // The full-screen span of mode 0 and 6 along one axis, halves truncated on both sides.
    auto spanX = [&] {
        const int f = static_cast<int>(Wide{w} * H / h);
        return Rect{W / 2 - f / 2, 0, W / 2 + f / 2, H};
    };
    auto spanY = [&] {
        const int e = static_cast<int>(Wide{h} * W / w);
        return Rect{0, H / 2 - e / 2, W, H / 2 + e / 2};
    };
    switch (mode) {
    case 1:
        return {0, 0, W, H};
    case 0:
        // W/w > H/h: the picture is relatively taller, so its height takes the screen's.
        return Wide{W} * h > Wide{H} * w ? spanX() : spanY();
    case 6:
        return Wide{W} * h >= Wide{H} * w ? spanY() : spanX();
    case 2:
        return Centred(W, H, w, h);
    case 4:
        return fits ? Centred(W, H, w, h) : FitInsideRect(W, H, w, h);
    case 3:
    case 5:
        if (mode == 3 || fits) {
            const int x = RandomOffset(W - w);
            const int y = RandomOffset(H - h);
            return {x, y, x + w, y + h};
        }
        break;
    default:
        break;
    }
    // Fit inside, then anywhere in the free space on each axis that has some.
    Rect r = FitInsideRect(W, H, w, h);
    if (r.Left > 0) {
        const int x = Random(2 * r.Left);
        r.Right += x - r.Left;
        r.Left = x;
    }
    if (r.Top > 0) {
        const int y = Random(2 * r.Top);
        r.Bottom += y - r.Top;
        r.Top = y;
    }
    return r;
}

Size PlacedPictureSize(int mode, int screenWidth, int screenHeight, int pictureWidth, int pictureHeight)
{
    // The random modes place a rectangle of the size of their centred counterparts.
    int sized = mode;
    if (mode == 3)
        sized = 2;
    else if (mode == 5)
        sized = 4;
    else if (mode < 0 || mode > 6)
        sized = -1;
    const Rect r = sized < 0 ? FitInsideRect(screenWidth, screenHeight, pictureWidth, pictureHeight)
                             : PlacePicture(sized, screenWidth, screenHeight, pictureWidth, pictureHeight);
    return {r.Width(), r.Height()};
}

}  // namespace lumivane

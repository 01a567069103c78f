#include "trans/SmoothFold.h"

#include <algorithm>

#include "common/Clock.h"
#include "trans/EffectRounding.h"

namespace lumivane {

void TSmoothFold::Init(int x0, int y0, int duration, int x1, int y1, int thickX, int thickY,
                       const Bitmap32& bitmap, bool fromStart)
{
    Init(x0, y0, duration, x1, y1, thickX, thickY, bitmap.Width(), bitmap.Height(), fromStart);
}

void TSmoothFold::Init(int x0, int y0, int duration, int x1, int y1, int thickX, int thickY, int width,
                       int height, bool fromStart)
{
    Width = width;
    Height = height;
    X0 = x0;
    Y0 = y0;
    X1 = x1;
    Y1 = y1;
    ThickX = thickX;
    ThickY = thickY;
    FromStart = fromStart;
    X = PrevX = static_cast<float>(x0);
    Y = PrevY = static_cast<float>(y0);
    StartTime = LastTime = MsClock();
    // A negative duration wraps to an end before the start, which the Step treats as
    // "already there", like a duration of 0.
    EndTime = StartTime + static_cast<std::uint32_t>(duration);
    DstRect = SrcRect = Rect{};
}

bool TSmoothFold::Step()
{
    const std::uint32_t now = MsClock();
    // Unsigned differences keep this right when the 32-bit clock wraps during the run.
    const std::uint32_t span = EndTime - StartTime;
    const std::uint32_t elapsed = now - StartTime;
    const bool running = span != 0 && static_cast<std::int32_t>(span) > 0 && elapsed < span;
    if (!running) {
        X = static_cast<float>(X1);
        Y = static_cast<float>(Y1);
    } else {
        // Incremental, so the edge moves by what the time since the last step is worth.
        const double dt = static_cast<double>(now - LastTime);
        X = static_cast<float>(X + dt * (X1 - X0) / span);
        Y = static_cast<float>(Y + dt * (Y1 - Y0) / span);
    }
    LastTime = now;

    const double refX = FromStart ? X0 : PrevX;
    const double refY = FromStart ? Y0 : PrevY;
    const Rect swept{Nearest(std::min<double>(X, refX)), Nearest(std::min<double>(Y, refY)),
                     Nearest(std::max<double>(X, refX) + ThickX), Nearest(std::max<double>(Y, refY) + ThickY)};
    DstRect = ClampToPicture(swept, Width, Height);

    const bool xInside = (0 <= X && X <= Width) || (0 <= PrevX && PrevX <= Width);
    const bool yInside = (0 <= Y && Y <= Height) || (0 <= PrevY && PrevY <= Height);
    if (xInside && yInside)
        SrcRect = DstRect;
    else
        DstRect = SrcRect = Rect{};

    PrevX = X;
    PrevY = Y;
    return running;
}

}  // namespace lumivane

#include "media/FlashItem.h"

#include "common/Random.h"
#include "display/Placement.h"
#include "swf/SwfHeader.h"

namespace lumivane {

FlashItemStart StartFlashItem(std::int32_t durationSeconds)
{
    FlashItemStart start;
    start.EndDetection = durationSeconds != kFlashNoEndDetection;
    start.DurationSeconds = durationSeconds < 0 ? kFlashDayLimitSeconds : durationSeconds;
    return start;
}

Size FlashMovieSize(const std::vector<std::uint8_t>& movie)
{
    const SwfHeader header = ReadSwfHeader(movie.data(), movie.size());
    return {header.Width(), header.Height()};
}

Rect PlaceMediaPanel(int mode, const Rect& r, int screenWidth, int screenHeight)
{
    const int W = screenWidth;
    const int H = screenHeight;
    const int a = r.Right;
    const int b = r.Bottom;
    const int dw = r.Right - r.Left;
    const int dh = r.Bottom - r.Top;
    const auto fitted = [&](const Rect& placed) {
        return Rect::FromSize(placed.Left, placed.Top, placed.Right - placed.Left + 1, placed.Bottom - placed.Top + 1);
    };
    switch (mode) {
    case 1:
        return {0, 0, W, H};
    case 2:
    case 4:
        if (W >= dw && H >= dh) {
            const int width = a + 1;
            const int height = b + 1;
            return Rect::FromSize(W / 2 - width / 2, H / 2 - height / 2, width, height);
        }
        return fitted(FitInsideRect(W, H, dw + 1, dh + 1));
    case 0:
        return fitted(FitInsideRect(W, H, dw + 1, dh + 1));
    case 6:
        return fitted(CoverRect(W, H, dw + 1, dh + 1));
    default: {
        int width = a + 1;
        int height = b + 1;
        if (W < dw || H < dh) {
            const Rect inside = FitInsideRect(W, H, dw, dh);
            width = inside.Width();
            height = inside.Height();
        }
        const int left = Random(W - width);
        const int top = Random(H - height);
        return Rect::FromSize(left, top, width, height);
    }
    }
}

}  // namespace lumivane

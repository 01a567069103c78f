/*
 * Rebuilds a picture's alpha and colour pixel by pixel from how much its red differs between the
 * black and the white rendering.
 */
#include "overlays/ExtractAlpha.h"

#include <algorithm>
#include <cstdint>

namespace lumivane {

void ExtractAlpha(Bitmap32& destination, const Bitmap32& onBlack, const Bitmap32& onWhite)
{
    const int width = std::min({destination.Width(), onBlack.Width(), onWhite.Width()});
    const int height = std::min({destination.Height(), onBlack.Height(), onWhite.Height()});
    for (int y = 0; y < height; ++y) {
        const Color32* k = onBlack.Row(y);
        const Color32* w = onWhite.Row(y);
        Color32* out = destination.Row(y);
        for (int x = 0; x < width; ++x) {
            // With red 64 on black and 191 on white, 64 - 191 - 1 is -128, masked to alpha 128;
            // red then unmixes to 64 * 255 / 128 = 127.
            const std::uint32_t alpha = (RedOf(k[x]) - RedOf(w[x]) - 1) & 0xFF;
            if (alpha == 0) {
                out[x] = 0;
                continue;
            }
            const auto unmix = [alpha](std::uint32_t channel) { return (channel * 255 / alpha) & 0xFF; };
            out[x] = Argb(alpha, unmix(RedOf(k[x])), unmix(GreenOf(k[x])), unmix(BlueOf(k[x])));
        }
    }
}

}  // namespace lumivane

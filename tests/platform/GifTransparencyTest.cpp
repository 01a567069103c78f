#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/GifTransparency.h"

namespace lumivane {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The start of a GIF up to its first image descriptor: a global palette of two entries
// (0 red, 1 green) unless none is asked, a comment, then a graphic control block naming
// `transparent` (or no transparent entry when it is negative) and the image descriptor,
// with a local palette of two entries (0 blue, 1 white) when asked.
Bytes GifHead(int transparent, bool globalPalette = true, bool localPalette = false)
{
    Bytes out = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0};
    out.push_back(globalPalette ? 0x80 : 0x00);
    out.insert(out.end(), {0, 0});
    if (globalPalette)
        out.insert(out.end(), {255, 0, 0, 0, 255, 0});
    out.insert(out.end(), {0x21, 0xFE, 3, 'a', 'b', 'c', 0});
    const std::uint8_t flags = transparent >= 0 ? 0x01 : 0x00;
    out.insert(out.end(), {0x21, 0xF9, 4, flags, 0, 0, static_cast<std::uint8_t>(transparent >= 0 ? transparent : 0), 0});
    out.insert(out.end(), {0x2C, 0, 0, 0, 0, 2, 0, 1, 0});
    out.push_back(localPalette ? 0x80 : 0x00);
    if (localPalette)
        out.insert(out.end(), {0, 0, 255, 255, 255, 255});
    return out;
}

TEST(GifTransparentColor, IsTheColourOfTheFirstFramesTransparentEntry)
{
    struct Case {
        const char* Name;
        Bytes Data;
        std::optional<Color32> Expected;
    };
    Bytes truncated = GifHead(1);
    truncated.resize(truncated.size() - 12);
    Bytes notGif = GifHead(1);
    notGif[0] = 'J';
    const Case cases[] = {
        {"global entry 1", GifHead(1), 0xFF00FF00u},
        {"global entry 0", GifHead(0), 0xFFFF0000u},
        {"local palette wins", GifHead(0, true, true), 0xFF0000FFu},
        {"local only", GifHead(1, false, true), 0xFFFFFFFFu},
        {"no transparent entry", GifHead(-1), std::nullopt},
        {"entry beyond the palette", GifHead(5), std::nullopt},
        {"no palette at all", GifHead(0, false, false), std::nullopt},
        {"cut before the frame", truncated, std::nullopt},
        {"not a GIF", notGif, std::nullopt},
        {"empty", Bytes{}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GifTransparentColor(c.Data), c.Expected) << c.Name;
}

}  // namespace
}  // namespace lumivane

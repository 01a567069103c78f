#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace lumivane::test {

// Writes small GIFs with exactly the frames a test needs: a 4-entry palette (by default
// 0 black, 1 red, 2 green, 3 blue), each frame its own rectangle, delay, disposal and transparent
// index. Each pixel is coded after a clear code, so the codes stay 3 bits wide and need no
// dictionary.
struct GifFrameSpec {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    std::vector<int> Pixels;  // palette indexes, row-major
    int DelayCs = 10;         // hundredths of a second
    int Disposal = 1;         // 1 keep, 2 restore to background, 3 restore to previous
    std::optional<int> Transparent;
};

using GifPalette = std::array<std::uint8_t, 12>;
inline constexpr GifPalette DefaultGifPalette = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};

inline std::vector<std::uint8_t> MakeGif(int width, int height, const std::vector<GifFrameSpec>& frames,
                                         std::optional<int> loops, const GifPalette& palette = DefaultGifPalette)
{
    std::vector<std::uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    auto word = [&out](int v) {
        out.push_back(static_cast<std::uint8_t>(v & 0xFF));
        out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    };
    word(width);
    word(height);
    out.insert(out.end(), {0x81, 0, 0});
    out.insert(out.end(), palette.begin(), palette.end());
    if (loops) {
        out.insert(out.end(), {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1});
        word(*loops);
        out.push_back(0);
    }
    for (const GifFrameSpec& frame : frames) {
        const auto packedFields =
            static_cast<std::uint8_t>((frame.Disposal << 2) | (frame.Transparent ? 1 : 0));
        out.insert(out.end(), {0x21, 0xF9, 4, packedFields});
        word(frame.DelayCs);
        out.push_back(static_cast<std::uint8_t>(frame.Transparent.value_or(0)));
        out.push_back(0);
        out.push_back(0x2C);
        word(frame.Left);
        word(frame.Top);
        word(frame.Width);
        word(frame.Height);
        out.push_back(0);
        out.push_back(2);  // minimum code size
        std::vector<int> codes;
        for (int index : frame.Pixels) {
            codes.push_back(4);
            codes.push_back(index);
        }
        codes.push_back(5);
        std::vector<std::uint8_t> packed((codes.size() * 3 + 7) / 8, 0);
        for (std::size_t i = 0; i < codes.size(); ++i)
            for (int bit = 0; bit < 3; ++bit)
                if (codes[i] & (1 << bit))
                    packed[(i * 3 + bit) / 8] |= static_cast<std::uint8_t>(1 << ((i * 3 + bit) % 8));
        for (std::size_t at = 0; at < packed.size(); at += 255) {
            const std::size_t n = std::min<std::size_t>(255, packed.size() - at);
            out.push_back(static_cast<std::uint8_t>(n));
            out.insert(out.end(), packed.begin() + static_cast<std::ptrdiff_t>(at),
                       packed.begin() + static_cast<std::ptrdiff_t>(at + n));
        }
        out.push_back(0);
    }
    out.push_back(0x3B);
    return out;
}

// A full-canvas frame of one palette index.
inline GifFrameSpec SolidFrame(int width, int height, int index, int delayCs = 10)
{
    GifFrameSpec frame;
    frame.Width = width;
    frame.Height = height;
    frame.Pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), index);
    frame.DelayCs = delayCs;
    return frame;
}

}  // namespace lumivane::test

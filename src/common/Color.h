#pragma once

#include <cstdint>

namespace lumivane {

// A pixel of a Bitmap32: alpha in the high byte, then red, green, blue; not premultiplied.
using Color32 = std::uint32_t;

constexpr Color32 Argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}
constexpr Color32 Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return Argb(255, r, g, b); }

constexpr std::uint32_t AlphaOf(Color32 c) { return c >> 24; }
constexpr std::uint32_t RedOf(Color32 c) { return (c >> 16) & 0xFF; }
constexpr std::uint32_t GreenOf(Color32 c) { return (c >> 8) & 0xFF; }
constexpr std::uint32_t BlueOf(Color32 c) { return c & 0xFF; }

// Package and settings colours are 0x00BBGGRR values (red in the low byte).
constexpr Color32 ColorFromBgr(std::uint32_t bgr)
{
    return Rgb(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

}  // namespace lumivane

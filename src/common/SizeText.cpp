/*
 * Reads and writes window sizes as text and scales a size down to fit a given room. Parsing splits
 * at the first separator and has each half pass the same strict number check, so one bad side
 * rejects the whole text.
 */
#include "common/SizeText.h"

#include <algorithm>
#include <charconv>

namespace lumivane {

namespace {

std::optional<int> ParseSide(std::string_view text)
{
    // from_chars takes no sign, no blank and no prefix: "+5", " 5" and "0x5" fail here.
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || ptr != end)
        return std::nullopt;
    // from_chars does accept a minus sign, so "-5" gets this far and is turned down by the range.
    if (value < kSmallestWindowSide || value > kLargestWindowSide)
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<Size> ParseWindowSize(std::string_view text)
{
    const auto separator = text.find_first_of("xX*");
    if (separator == std::string_view::npos)
        return std::nullopt;
    const std::optional<int> width = ParseSide(text.substr(0, separator));
    // In "1280x720x2" this half is "720x2", which fails because characters are left over.
    const std::optional<int> height = ParseSide(text.substr(separator + 1));
    if (!width || !height)
        return std::nullopt;
    return Size{*width, *height};
}

std::string WindowSizeText(Size size) { return std::to_string(size.Width) + "x" + std::to_string(size.Height); }

Size FitWindowSize(Size wanted, Size room)
{
    if (wanted.Width <= room.Width && wanted.Height <= room.Height)
        return wanted;
    // Keeps zero out of the divisions below. Each side is limited on its own here, so the shape is
    // not kept.
    if (wanted.Width <= 0 || wanted.Height <= 0 || room.Width <= 0 || room.Height <= 0)
        return {std::max(1, std::min(wanted.Width, room.Width)), std::max(1, std::min(wanted.Height, room.Height))};
    // The side that limits most decides the scale; 64-bit products, since both sides may be
    // large.
    const long long byWidth = static_cast<long long>(room.Width) * wanted.Height;
    const long long byHeight = static_cast<long long>(room.Height) * wanted.Width;
    Size fitted;
    // 1920x1080 into 1000x1000 compares 1080000 with 1920000: the width limits, and the height is
    // 1080000 / 1920 = 562.
    if (byWidth <= byHeight) {
        fitted.Width = room.Width;
        fitted.Height = static_cast<int>(byWidth / wanted.Width);
    } else {
        fitted.Height = room.Height;
        fitted.Width = static_cast<int>(byHeight / wanted.Height);
    }
    // The division can round a very thin shape down to 0.
    return {std::max(1, fitted.Width), std::max(1, fitted.Height)};
}

}  // namespace lumivane

/*
 * Turns placement words into codes, and codes into the top-left point of an object inside a frame.
 * Both placement functions start from the free space, frame minus object, which is negative when
 * the object is larger; they work in 64 bits and clamp at the end. PickRandomCorner draws a
 * position code and uses the provider's shared values to keep two overlays out of the same corner.
 */
#include "overlays/OverlayPlacement.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>

#include "common/Random.h"
#include "overlays/OverlayData.h"

namespace lumivane {

namespace {

std::string Lower(std::string_view word)
{
    std::string result(word);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

std::string TrimmedLower(std::string_view word)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!word.empty() && blank(word.front()))
        word.remove_prefix(1);
    while (!word.empty() && blank(word.back()))
        word.remove_suffix(1);
    std::string result(word);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

// Integer halves of a difference, truncated toward zero like the rest of the layout code;
// computed in 64 bits so sizes from a package cannot overflow.
int Half(std::int64_t value) { return static_cast<int>(value / 2); }

int Clamp(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

// Offsets count inwards from an anchored edge, and right or down from the centre. With a frame 800
// wide, an object 200 wide and offsetX 10, left is 10 at a left anchor, 600 - 10 = 590 at a right
// one and 300 + 10 = 310 otherwise. An unknown anchor is centred both ways.
Point AnchorPlacement(std::int32_t anchor, Size frame, Size object, std::int32_t offsetX, std::int32_t offsetY)
{
    const std::int64_t freeX = std::int64_t{frame.Width} - object.Width;
    const std::int64_t freeY = std::int64_t{frame.Height} - object.Height;
    std::int64_t left = 0;
    std::int64_t top = 0;
    switch (anchor) {
    case apTopLeft:
    case apBottomLeft: left = offsetX; break;
    case apTopRight:
    case apBottomRight: left = freeX - offsetX; break;
    default: left = std::int64_t{offsetX} + Half(freeX); break;
    }
    switch (anchor) {
    case apTopLeft:
    case apTopRight:
    case apTopCentre: top = offsetY; break;
    case apBottomLeft:
    case apBottomRight:
    case apBottomCentre: top = freeY - offsetY; break;
    default: top = Half(freeY) + std::int64_t{offsetY}; break;
    }
    return {Clamp(left), Clamp(top)};
}

// Spacing applies only to the edges a position touches; a centred axis ignores it, unlike the
// offsets of AnchorPlacement. Frame height 600, object height 100 and spacing 20 give top 20, 480
// or 250.
Point CornerPlacement(std::int32_t position, Size frame, Size object, std::int32_t spacing)
{
    const std::int64_t freeX = std::int64_t{frame.Width} - object.Width;
    const std::int64_t freeY = std::int64_t{frame.Height} - object.Height;
    std::int64_t top = Half(freeY);
    if (position >= opTopLeft && position <= opTopCentre)
        top = spacing;
    else if (position >= opBottomLeft && position <= opBottomCentre)
        top = freeY - spacing;
    std::int64_t left = Half(freeX);
    if (position == opTopLeft || position == opBottomLeft)
        left = spacing;
    else if (position == opTopRight || position == opBottomRight)
        left = freeX - spacing;
    return {Clamp(left), Clamp(top)};
}

std::int32_t AnchorFromWord(std::string_view word)
{
    const std::string w = TrimmedLower(word);
    if (w == "top-left") return apTopLeft;
    if (w == "top-right") return apTopRight;
    if (w == "top-center") return apTopCentre;
    if (w == "bottom-left") return apBottomLeft;
    if (w == "bottom-right") return apBottomRight;
    if (w == "bottom-center") return apBottomCentre;
    if (w == "center") return apCentre;
    return apBottomLeft;
}

// Unlike AnchorFromWord this does not trim, so a word with a blank around it is not recognised.
// "random" matters for "none" and "fitbig" alone, where it raises the code by one.
std::int32_t SizeModeFromWords(std::string_view imageSize, std::string_view position)
{
    const std::string size = Lower(imageSize);
    const bool random = Lower(position) == "random";
    if (size == "fit") return 0;
    if (size == "stretch") return 1;
    if (size == "none") return random ? 3 : 2;
    if (size == "fitbig") return random ? 5 : 4;
    return -1;
}

std::int32_t PickRandomCorner(TOverlayDataProvider& provider, std::string_view ownKey, std::string_view otherKey)
{
    // -1 equals none of the corners, so nothing is excluded while the other key holds no number.
    std::int32_t other = -1;
    const std::string text = provider.GetValue(otherKey);
    std::int32_t parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // The whole text must be a number: "3" counts, "3x" does not.
    if (!text.empty() && error == std::errc{} && end == text.data() + text.size())
        other = parsed;
    std::int32_t corner = 0;
    // Only one of seven corners is excluded, so this ends after a few draws.
    do {
        corner = Random(7);
    } while (corner == other);
    // Stored as decimal text, the form a later call with the keys swapped parses back to avoid
    // this corner.
    provider.SetValue(ownKey, std::to_string(corner));
    return corner;
}

}  // namespace lumivane

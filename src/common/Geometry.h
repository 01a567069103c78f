/*
 * Plain value types for pixel positions, sizes and rectangles, compared member by member. A
 * rectangle is kept as its edges, so Width and Height are derived, and its operations return a new
 * value. Edges are not put in order when a rectangle is made, so they may be inverted; IsEmpty
 * covers that case.
 */
#pragma once

#include <algorithm>
#include <cstdint>

namespace lumivane {

struct Point {
    int X = 0;
    int Y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int Width = 0;
    int Height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// A rectangle as (left, top, right, bottom); right and bottom are exclusive.
struct Rect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    static constexpr Rect FromSize(int left, int top, int width, int height)
    {
        return {left, top, left + width, top + height};
    }

    constexpr int Width() const { return Right - Left; }
    constexpr int Height() const { return Bottom - Top; }
    constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    // Narrower than IsEmpty: (5, 5, 5, 5) is empty but not zero.
    constexpr bool IsZero() const { return Left == 0 && Top == 0 && Right == 0 && Bottom == 0; }
    constexpr bool Contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }

    // Rectangles that do not meet give inverted edges: 0..10 and 20..30 across give Left 20 and
    // Right 10, so Width is -10 and IsEmpty is true.
    constexpr Rect Intersected(const Rect& other) const
    {
        return {std::max(Left, other.Left), std::max(Top, other.Top), std::min(Right, other.Right),
                std::min(Bottom, other.Bottom)};
    }
    constexpr Rect Translated(int dx, int dy) const { return {Left + dx, Top + dy, Right + dx, Bottom + dy}; }

    friend bool operator==(const Rect&, const Rect&) = default;
};

// A rectangle with single-precision corners, for movements by fractions of a pixel.
struct RectF {
    float Left = 0;
    float Top = 0;
    float Right = 0;
    float Bottom = 0;
    friend bool operator==(const RectF&, const RectF&) = default;
};

}  // namespace lumivane

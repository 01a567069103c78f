#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "common/Geometry.h"

namespace lumivane {

// A run of pixels [Left, Right) on one row.
struct Span {
    int Left = 0;
    int Right = 0;
    friend bool operator==(const Span&, const Span&) = default;
};

// A pixel mask held as sorted runs per row, clipped to a picture of Width x Height.
// Shapes are scan converted straight into runs, so copying the masked part of a picture
// is one memcpy per run and never a per-pixel test.
//
// Pixel rules (the same for every shape, so shapes that share an edge tile the plane
// without gaps or overlaps):
//   - A pixel (x, y) belongs to a polygon when its centre (x + 0.5, y + 0.5) lies inside
//     it; a centre exactly on a left edge is inside, on a right edge outside. Vertices are
//     integers, so a centre never lies on a vertex's row. Polygons fill by non-zero winding.
//   - Rectangles are half-open: (l, t, r, b) covers l <= x < r, t <= y < b.
//   - A rounded rectangle covers the pixels of its rectangle whose centres lie inside or on
//     its corner ellipses; so the ellipse inscribed in (0, 0, 1, 1) is the one pixel (0, 0).
//
// The storage of all rows is kept between frames: Clear() empties the mask without
// freeing, so after the first few frames of an effect building a mask allocates nothing.
class SpanMask {
public:
    SpanMask() = default;
    SpanMask(int width, int height) { Reset(width, height); }

    // Sets the picture size and empties the mask.
    void Reset(int width, int height);
    void Clear();

    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // Union with a shape.
    void AddRect(const Rect& rect);
    void AddTriangle(Point a, Point b, Point c);
    void AddPolygon(std::span<const Point> points);
    // Corners are quarter ellipses cornerWidth wide and cornerHeight high, each reduced to
    // the rectangle's size when larger (so large corners give the inscribed ellipse); a
    // corner size of 0 or less gives the plain rectangle.
    void AddRoundRect(const Rect& rect, int cornerWidth, int cornerHeight);
    void AddEllipse(const Rect& rect) { AddRoundRect(rect, rect.Width(), rect.Height()); }

    // Intersection with a rectangle (AND) and symmetric difference with one (XOR).
    void IntersectRect(const Rect& rect);
    void XorRect(const Rect& rect);

    // The runs of row y, sorted and disjoint (touching runs are merged); empty outside
    // the picture.
    std::span<const Span> Row(int y);
    bool Contains(int x, int y);
    bool IsEmpty();
    // The smallest rectangle holding every pixel of the mask (empty rectangle when none).
    Rect Bounds();
    std::int64_t PixelCount();
    // Rows [RowBegin(), RowEnd()) are the only ones that may hold runs.
    int RowBegin() const { return m_rowBegin; }
    int RowEnd() const { return m_rowEnd; }

private:
    struct Crossing {
        int X;
        int Winding;
    };

    void TouchRows(int top, int bottom);
    void AppendSpan(int y, int left, int right);
    void Normalise();

    int m_width = 0;
    int m_height = 0;
    int m_rowBegin = 0;  // rows outside [m_rowBegin, m_rowEnd) are empty
    int m_rowEnd = 0;
    bool m_normalised = true;
    std::vector<std::vector<Span>> m_rows;
    std::vector<std::vector<Crossing>> m_crossings;  // per row, reused by AddPolygon
    std::vector<Span> m_scratchRow;                   // reused by XorRect
};

// The part of one mask that is not in another, as rectangles: the runs of each row,
// with runs repeated unchanged on consecutive rows joined into one rectangle. Keeps its
// buffers between calls.
class MaskDifference {
public:
    // mask minus previous; both masks must have the same size. The result stays valid
    // until the next call.
    const std::vector<Rect>& Compute(SpanMask& mask, SpanMask& previous);

private:
    struct OpenRect {
        Span Columns;
        int Top;
    };
    std::vector<Span> m_row;
    std::vector<OpenRect> m_open;
    std::vector<OpenRect> m_nextOpen;
    std::vector<Rect> m_rects;
};

}  // namespace lumivane

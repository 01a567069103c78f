#include "trans/ShapeFill.h"

#include <algorithm>
#include <cmath>

namespace lumivane {

namespace {

using Wide = __int128;

// ceil(numerator / denominator) for a positive denominator.
std::int64_t CeilDiv(std::int64_t numerator, std::int64_t denominator)
{
    return numerator >= 0 ? (numerator + denominator - 1) / denominator : -((-numerator) / denominator);
}

// Sorts the runs of one row by their left end and joins the ones that overlap or touch.
void SortAndMerge(std::vector<Span>& row)
{
    if (row.size() < 2)
        return;
    std::sort(row.begin(), row.end(), [](const Span& a, const Span& b) { return a.Left < b.Left; });
    std::size_t kept = 0;
    for (std::size_t i = 1; i < row.size(); ++i) {
        if (row[i].Left <= row[kept].Right)
            row[kept].Right = std::max(row[kept].Right, row[i].Right);
        else
            row[++kept] = row[i];
    }
    row.resize(kept + 1);
}

}  // namespace

void SpanMask::Reset(int width, int height)
{
    Clear();
    m_width = std::max(0, width);
    m_height = std::max(0, height);
    if (m_rows.size() < static_cast<std::size_t>(m_height)) {
        m_rows.resize(m_height);
        m_crossings.resize(m_height);
    }
}

void SpanMask::Clear()
{
    for (int y = m_rowBegin; y < m_rowEnd; ++y)
        m_rows[y].clear();
    m_rowBegin = m_rowEnd = 0;
    m_normalised = true;
}

void SpanMask::TouchRows(int top, int bottom)
{
    if (top >= bottom)
        return;
    if (m_rowBegin >= m_rowEnd) {
        m_rowBegin = top;
        m_rowEnd = bottom;
        return;
    }
    m_rowBegin = std::min(m_rowBegin, top);
    m_rowEnd = std::max(m_rowEnd, bottom);
}

void SpanMask::AppendSpan(int y, int left, int right)
{
    left = std::max(left, 0);
    right = std::min(right, m_width);
    if (left >= right)
        return;
    m_rows[y].push_back({left, right});
    m_normalised = false;
}

void SpanMask::AddRect(const Rect& rect)
{
    const Rect clipped = rect.Intersected({0, 0, m_width, m_height});
    if (clipped.IsEmpty())
        return;
    TouchRows(clipped.Top, clipped.Bottom);
    for (int y = clipped.Top; y < clipped.Bottom; ++y)
        AppendSpan(y, clipped.Left, clipped.Right);
}

void SpanMask::AddTriangle(Point a, Point b, Point c)
{
    const Point points[3] = {a, b, c};
    AddPolygon(points);
}

void SpanMask::AddPolygon(std::span<const Point> points)
{
    const std::size_t count = points.size();
    if (count < 3 || m_width <= 0 || m_height <= 0)
        return;

    // Every edge crosses the centre line y + 0.5 of the rows [upper.Y, lower.Y); a
    // horizontal edge crosses none. The crossing is kept as the first pixel whose centre
    // is at or right of it, ceil(x - 0.5), computed exactly in integers.
    int touchedBegin = m_height;
    int touchedEnd = 0;
    for (std::size_t i = 0; i < count; ++i) {
        Point upper = points[i];
        Point lower = points[(i + 1) % count];
        if (upper.Y == lower.Y)
            continue;
        const int winding = lower.Y > upper.Y ? 1 : -1;
        if (upper.Y > lower.Y)
            std::swap(upper, lower);
        const int top = std::max(upper.Y, 0);
        const int bottom = std::min(lower.Y, m_height);
        if (top >= bottom)
            continue;
        touchedBegin = std::min(touchedBegin, top);
        touchedEnd = std::max(touchedEnd, bottom);
        const std::int64_t dy = static_cast<std::int64_t>(lower.Y) - upper.Y;
        const std::int64_t dx = static_cast<std::int64_t>(lower.X) - upper.X;
        for (int y = top; y < bottom; ++y) {
            // x - 0.5 = (2 * upper.X * dy + dx * (2 * (y - upper.Y) + 1) - dy) / (2 * dy)
            const std::int64_t numerator =
                2 * static_cast<std::int64_t>(upper.X) * dy + dx * (2 * (static_cast<std::int64_t>(y) - upper.Y) + 1) - dy;
            // Clamping to the picture keeps the order of the crossings, so the winding
            // count below still sees them in the right order.
            const std::int64_t x = std::clamp<std::int64_t>(CeilDiv(numerator, 2 * dy), 0, m_width);
            m_crossings[y].push_back({static_cast<int>(x), winding});
        }
    }
    if (touchedBegin >= touchedEnd)
        return;

    TouchRows(touchedBegin, touchedEnd);
    for (int y = touchedBegin; y < touchedEnd; ++y) {
        std::vector<Crossing>& crossings = m_crossings[y];
        std::sort(crossings.begin(), crossings.end(), [](const Crossing& a, const Crossing& b) { return a.X < b.X; });
        int winding = 0;
        int spanLeft = 0;
        for (const Crossing& crossing : crossings) {
            const int before = winding;
            winding += crossing.Winding;
            if (before == 0 && winding != 0)
                spanLeft = crossing.X;
            else if (before != 0 && winding == 0)
                AppendSpan(y, spanLeft, crossing.X);
        }
        crossings.clear();
    }
}

void SpanMask::AddRoundRect(const Rect& rect, int cornerWidth, int cornerHeight)
{
    if (rect.IsEmpty())
        return;
    cornerWidth = std::min(cornerWidth, rect.Width());
    cornerHeight = std::min(cornerHeight, rect.Height());
    if (cornerWidth <= 0 || cornerHeight <= 0) {
        AddRect(rect);
        return;
    }
    const int top = std::max(rect.Top, 0);
    const int bottom = std::min(rect.Bottom, m_height);
    if (top >= bottom || rect.Right <= 0 || rect.Left >= m_width)
        return;
    TouchRows(top, bottom);

    // Worked in doubled coordinates, where pixel centres and corner-ellipse centres are
    // integers, so the inside test is exact: a centre at doubled distances (qx, qy) from
    // a corner ellipse's centre is inside when qx^2 ch^2 + qy^2 cw^2 <= cw^2 ch^2. The
    // shape is symmetric in both axes by construction.
    const std::int64_t cw = cornerWidth;
    const std::int64_t ch = cornerHeight;
    const std::int64_t upperCentre = 2 * static_cast<std::int64_t>(rect.Top) + ch;
    const std::int64_t lowerCentre = 2 * static_cast<std::int64_t>(rect.Bottom) - ch;
    const std::int64_t leftCentre = 2 * static_cast<std::int64_t>(rect.Left) + cw;
    const int mirrorSum = rect.Left + rect.Right;  // pixel x mirrors to mirrorSum - 1 - x
    for (int y = top; y < bottom; ++y) {
        const std::int64_t centreY = 2 * static_cast<std::int64_t>(y) + 1;
        std::int64_t qy = 0;
        if (centreY < upperCentre)
            qy = upperCentre - centreY;
        else if (centreY > lowerCentre)
            qy = centreY - lowerCentre;
        if (qy == 0) {
            AppendSpan(y, rect.Left, rect.Right);
            continue;
        }
        // Pixels left of the corner centre are inside while qx^2 ch^2 <= limit.
        // (128-bit products: the corners of a shape far larger than any picture still
        // compare exactly.)
        const Wide limit = Wide{cw} * cw * (Wide{ch} * ch - Wide{qy} * qy);
        const auto inside = [&](std::int64_t x) {
            const std::int64_t qx = leftCentre - (2 * x + 1);
            return qx <= 0 || Wide{qx} * qx * ch * ch <= limit;
        };
        // A floating-point first guess, corrected by the exact test.
        const double reach = std::sqrt(static_cast<double>(limit)) / static_cast<double>(ch);
        std::int64_t left = static_cast<std::int64_t>(std::ceil((leftCentre - reach - 1) / 2.0));
        left = std::clamp<std::int64_t>(left, rect.Left, mirrorSum / 2 + 1);
        while (left > rect.Left && inside(left - 1))
            --left;
        while (left < mirrorSum && !inside(left))
            ++left;
        const std::int64_t right = mirrorSum - left;
        if (left < right)
            AppendSpan(y, static_cast<int>(left), static_cast<int>(right));
    }
}

void SpanMask::Normalise()
{
    if (m_normalised)
        return;
    for (int y = m_rowBegin; y < m_rowEnd; ++y)
        SortAndMerge(m_rows[y]);
    m_normalised = true;
}

void SpanMask::IntersectRect(const Rect& rect)
{
    const Rect clipped = rect.Intersected({0, 0, m_width, m_height});
    if (clipped.IsEmpty()) {
        Clear();
        return;
    }
    for (int y = m_rowBegin; y < m_rowEnd; ++y) {
        std::vector<Span>& row = m_rows[y];
        if (y < clipped.Top || y >= clipped.Bottom) {
            row.clear();
            continue;
        }
        std::size_t kept = 0;
        for (const Span& span : row) {
            const Span cut{std::max(span.Left, clipped.Left), std::min(span.Right, clipped.Right)};
            if (cut.Left < cut.Right)
                row[kept++] = cut;
        }
        row.resize(kept);
    }
    m_rowBegin = std::max(m_rowBegin, clipped.Top);
    m_rowEnd = std::min(m_rowEnd, clipped.Bottom);
    if (m_rowBegin >= m_rowEnd)
        m_rowBegin = m_rowEnd = 0;
}

void SpanMask::XorRect(const Rect& rect)
{
    const Rect clipped = rect.Intersected({0, 0, m_width, m_height});
    if (clipped.IsEmpty())
        return;
    Normalise();
    TouchRows(clipped.Top, clipped.Bottom);
    for (int y = clipped.Top; y < clipped.Bottom; ++y) {
        std::vector<Span>& row = m_rows[y];
        std::vector<Span>& out = m_scratchRow;
        out.clear();
        // Left of the rectangle the runs stay, inside it the gaps between them become the
        // runs, right of it they stay again. The row is sorted, so this emits in order.
        int gapLeft = clipped.Left;
        for (const Span& span : row) {
            if (span.Left < clipped.Left)
                out.push_back({span.Left, std::min(span.Right, clipped.Left)});
            const int insideLeft = std::max(span.Left, clipped.Left);
            const int insideRight = std::min(span.Right, clipped.Right);
            if (insideLeft < insideRight) {
                if (gapLeft < insideLeft)
                    out.push_back({gapLeft, insideLeft});
                gapLeft = insideRight;
            }
        }
        if (gapLeft < clipped.Right)
            out.push_back({gapLeft, clipped.Right});
        for (const Span& span : row) {
            if (span.Right > clipped.Right)
                out.push_back({std::max(span.Left, clipped.Right), span.Right});
        }
        SortAndMerge(out);
        row.swap(out);
    }
}

std::span<const Span> SpanMask::Row(int y)
{
    if (y < m_rowBegin || y >= m_rowEnd)
        return {};
    Normalise();
    return m_rows[y];
}

bool SpanMask::Contains(int x, int y)
{
    for (const Span& span : Row(y)) {
        if (x < span.Left)
            return false;
        if (x < span.Right)
            return true;
    }
    return false;
}

bool SpanMask::IsEmpty() { return Bounds().IsEmpty(); }

Rect SpanMask::Bounds()
{
    Normalise();
    Rect bounds{m_width, m_height, 0, 0};
    for (int y = m_rowBegin; y < m_rowEnd; ++y) {
        const std::vector<Span>& row = m_rows[y];
        if (row.empty())
            continue;
        bounds.Top = std::min(bounds.Top, y);
        bounds.Bottom = y + 1;
        bounds.Left = std::min(bounds.Left, row.front().Left);
        bounds.Right = std::max(bounds.Right, row.back().Right);
    }
    return bounds.IsEmpty() ? Rect{} : bounds;
}

std::int64_t SpanMask::PixelCount()
{
    Normalise();
    std::int64_t count = 0;
    for (int y = m_rowBegin; y < m_rowEnd; ++y) {
        for (const Span& span : m_rows[y])
            count += span.Right - span.Left;
    }
    return count;
}

const std::vector<Rect>& MaskDifference::Compute(SpanMask& mask, SpanMask& previous)
{
    m_rects.clear();
    m_open.clear();
    const int begin = mask.RowBegin();
    const int end = mask.RowEnd();
    for (int y = begin; y < end; ++y) {
        // This row's runs of mask minus previous; both lists are sorted and disjoint.
        m_row.clear();
        const std::span<const Span> added = mask.Row(y);
        const std::span<const Span> removed = previous.Row(y);
        std::size_t first = 0;
        for (const Span& span : added) {
            int left = span.Left;
            while (first < removed.size() && removed[first].Right <= left)
                ++first;
            for (std::size_t k = first; left < span.Right; ++k) {
                if (k >= removed.size() || removed[k].Left >= span.Right) {
                    m_row.push_back({left, span.Right});
                    break;
                }
                if (removed[k].Left > left)
                    m_row.push_back({left, removed[k].Left});
                left = std::max(left, removed[k].Right);
            }
        }

        // Runs equal to one of the previous row's open rectangles extend it; the others
        // close the open rectangles they replace or open new ones.
        m_nextOpen.clear();
        std::size_t o = 0;
        std::size_t r = 0;
        while (o < m_open.size() || r < m_row.size()) {
            if (o < m_open.size() && r < m_row.size() && m_open[o].Columns == m_row[r]) {
                m_nextOpen.push_back(m_open[o]);
                ++o;
                ++r;
                continue;
            }
            const bool openFirst = r >= m_row.size() ||
                                   (o < m_open.size() && (m_open[o].Columns.Left < m_row[r].Left ||
                                                          (m_open[o].Columns.Left == m_row[r].Left &&
                                                           m_open[o].Columns.Right < m_row[r].Right)));
            if (openFirst) {
                m_rects.push_back({m_open[o].Columns.Left, m_open[o].Top, m_open[o].Columns.Right, y});
                ++o;
            } else {
                m_nextOpen.push_back({m_row[r], y});
                ++r;
            }
        }
        m_open.swap(m_nextOpen);
    }
    for (const OpenRect& open : m_open)
        m_rects.push_back({open.Columns.Left, open.Top, open.Columns.Right, end});
    m_open.clear();
    return m_rects;
}

}  // namespace lumivane

/*
 * Draws rectangles of the new picture at their own position, and reduces each frame's mask to the
 * rectangles it adds to the previous one.
 */
#include "trans/MaskReveal.h"

#include <algorithm>
#include <utility>

namespace lumivane {

void DrawNewRect(TransitionContext& t, const Rect& rect)
{
    if (rect.IsEmpty())
        return;
    t.SrcRect = rect;
    t.DstRect = rect;
    t.DrawNewPart();
}

int SubtractRect(const Rect& a, const Rect& b, Rect out[4])
{
    if (a.IsEmpty())
        return 0;
    const Rect common = a.Intersected(b);
    if (common.IsEmpty()) {
        out[0] = a;
        return 1;
    }
    int count = 0;
    // The side parts span only the shared rows, so no parts overlap: {0,0,10,10} minus {2,3,6,7}
    // gives {0,0,10,3}, {0,7,10,10}, {0,3,2,7} and {6,3,10,7}.
    const Rect parts[4] = {
        {a.Left, a.Top, a.Right, common.Top},
        {a.Left, common.Bottom, a.Right, a.Bottom},
        {a.Left, common.Top, common.Left, common.Bottom},
        {common.Right, common.Top, a.Right, common.Bottom},
    };
    for (const Rect& part : parts) {
        if (!part.IsEmpty())
            out[count++] = part;
    }
    return count;
}

MaskReveal::MaskReveal(TransitionContext& t)
    : m_t(t), m_current(t.Width, t.Height), m_previous(t.Width, t.Height)
{
}

void MaskReveal::PresentFrame()
{
    const std::vector<Rect>& rects = m_difference.Compute(m_current, m_previous);
    m_t.BeginFrame();
    for (const Rect& rect : rects)
        DrawNewRect(m_t, rect);
    m_t.PresentFrame();
    // Swapping before clearing keeps this frame's mask for the next comparison and wipes only the
    // older one.
    std::swap(m_current, m_previous);
    m_current.Clear();
}

}  // namespace lumivane

#include "trans/SoftwareContext.h"

#include <algorithm>
#include <cstring>

#include "common/Draw.h"

namespace lumivane {

namespace {

// Clips a 1:1 copy of src's `source` rectangle to `target` (same size, placed anywhere)
// against both pictures' bounds. Returns false when nothing is left to copy.
bool ClipOneToOne(Rect& target, Rect& source, const Bitmap32& dst, const Bitmap32& src)
{
    const int dx = target.Left - source.Left;
    const int dy = target.Top - source.Top;
    Rect s = source.Intersected(src.BoundsRect());
    Rect d = s.Translated(dx, dy).Intersected(dst.BoundsRect());
    if (d.IsEmpty())
        return false;
    target = d;
    source = d.Translated(-dx, -dy);
    return true;
}

// Copies src's `source` rectangle to dst with its corner at target's corner; both are
// clipped already and have the same size. A rectangle spanning whole rows of two pictures
// of the same width is one block, otherwise one memcpy per row.
void CopyRows(Bitmap32& dst, const Rect& target, const Bitmap32& src, const Rect& source)
{
    const int rows = source.Height();
    if (source.Left == 0 && target.Left == 0 && source.Width() == src.Width() && dst.Width() == src.Width()) {
        std::memcpy(dst.Row(target.Top), src.Row(source.Top), sizeof(Color32) * src.Width() * static_cast<std::size_t>(rows));
        return;
    }
    const std::size_t bytes = sizeof(Color32) * static_cast<std::size_t>(source.Width());
    for (int y = 0; y < rows; ++y)
        std::memcpy(dst.Row(target.Top + y) + target.Left, src.Row(source.Top + y) + source.Left, bytes);
}

// Draws src's srcRect into dst's dstRect: row copies when the sizes agree, a bilinear
// stretch otherwise. Returns the part of dst written (empty when nothing was).
Rect CopyPart(Bitmap32& dst, const Rect& dstRect, const Bitmap32& src, const Rect& srcRect)
{
    if (dstRect.IsEmpty() || srcRect.IsEmpty())
        return {};
    if (dstRect.Width() == srcRect.Width() && dstRect.Height() == srcRect.Height()) {
        Rect target = dstRect;
        Rect source = srcRect;
        if (!ClipOneToOne(target, source, dst, src))
            return {};
        CopyRows(dst, target, src, source);
        return target;
    }
    const Rect written = dstRect.Intersected(dst.BoundsRect());
    if (written.IsEmpty())
        return {};
    StretchDraw(dst, dstRect, src, srcRect, DrawMode::Opaque);
    return written;
}

bool Encloses(const Rect& outer, const Rect& inner)
{
    return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
           inner.Bottom <= outer.Bottom;
}

}  // namespace

void SoftwareTransitionContext::Prepare(const Bitmap32& newImage, const Bitmap32& oldImage)
{
    NewImage = newImage;
    OldImage = oldImage;
    Width = NewImage.Width();
    Height = NewImage.Height();
    Scratch.SetSize(Width, Height);
    Scratch.Clear(0);
    Frame.SetSize(Width, Height);
    if (OldImage.GetSize() != NewImage.GetSize())
        Frame.Clear(0);
    Rect all = Frame.BoundsRect();
    Rect source = all;
    if (ClipOneToOne(all, source, Frame, OldImage))
        CopyRows(Frame, all, OldImage, source);
    Accumulated = Frame;
    SrcRect = DstRect = Rect{};
    m_changedAreas.clear();
}

void SoftwareTransitionContext::Release()
{
    NewImage = Bitmap32();
    OldImage = Bitmap32();
    Scratch = Bitmap32();
    Frame = Bitmap32();
    Accumulated = Bitmap32();
    m_changedAreas.clear();
}

bool SoftwareTransitionContext::BeginFrame()
{
    for (const Rect& area : m_changedAreas)
        CopyRows(Frame, area, Accumulated, area);
    m_changedAreas.clear();
    return true;
}

void SoftwareTransitionContext::DrawNewPart()
{
    if (DstRect.Width() == SrcRect.Width() && DstRect.Height() == SrcRect.Height()) {
        // The same pixels go to both pictures straight from the source.
        Rect target = DstRect;
        Rect source = SrcRect;
        if (DstRect.IsEmpty() || !ClipOneToOne(target, source, Frame, NewImage))
            return;
        CopyRows(Frame, target, NewImage, source);
        CopyRows(Accumulated, target, NewImage, source);
        return;
    }
    const Rect written = CopyPart(Frame, DstRect, NewImage, SrcRect);
    if (!written.IsEmpty())
        CopyRows(Accumulated, written, Frame, written);
}

void SoftwareTransitionContext::DrawOldPart() { MarkFrameChanged(CopyPart(Frame, DstRect, OldImage, SrcRect)); }

void SoftwareTransitionContext::DrawScratchPart(bool)
{
    MarkFrameChanged(CopyPart(Frame, DstRect, Scratch, SrcRect));
}

void SoftwareTransitionContext::PresentFrame()
{
    if (!m_presenter)
        return;
    m_presenter(Frame);
    if (m_presenterAccess == PresenterAccess::DrawsFrame)
        MarkFrameChanged(Frame.BoundsRect());
}

void SoftwareTransitionContext::MarkFrameChanged(const Rect& area)
{
    const Rect changed = area.Intersected(Frame.BoundsRect());
    if (changed.IsEmpty())
        return;
    for (const Rect& known : m_changedAreas) {
        if (Encloses(known, changed))
            return;
    }
    std::erase_if(m_changedAreas, [&](const Rect& known) { return Encloses(changed, known); });
    m_changedAreas.push_back(changed);
    if (m_changedAreas.size() > kMaxChangedAreas) {
        Rect box = m_changedAreas.front();
        for (const Rect& r : m_changedAreas)
            box = {std::min(box.Left, r.Left), std::min(box.Top, r.Top), std::max(box.Right, r.Right),
                   std::max(box.Bottom, r.Bottom)};
        m_changedAreas.assign(1, box);
    }
}

}  // namespace lumivane

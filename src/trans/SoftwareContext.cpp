#include "trans/SoftwareContext.h"

#include <algorithm>
#include <cstring>

#include "common/BitmapPool.h"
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

bool Encloses(const Rect& outer, const Rect& inner)
{
    return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
           inner.Bottom <= outer.Bottom;
}

// Appends `area` to `areas` unless an area there already encloses it; drops the areas it
// encloses; collapses the list into its bounding box when it grows too long.
void AddArea(std::vector<Rect>& areas, const Rect& area, std::size_t maxAreas)
{
    if (area.IsEmpty())
        return;
    for (const Rect& known : areas) {
        if (Encloses(known, area))
            return;
    }
    std::erase_if(areas, [&](const Rect& known) { return Encloses(area, known); });
    areas.push_back(area);
    if (areas.size() > maxAreas) {
        Rect box = areas.front();
        for (const Rect& r : areas)
            box = {std::min(box.Left, r.Left), std::min(box.Top, r.Top), std::max(box.Right, r.Right),
                   std::max(box.Bottom, r.Bottom)};
        areas.assign(1, box);
    }
}

}  // namespace

void SoftwareTransitionContext::Prepare(const Bitmap32& newImage, const Bitmap32& oldImage)
{
    SizeFromPool(NewImage, newImage.Width(), newImage.Height());
    NewImage = newImage;
    Width = NewImage.Width();
    Height = NewImage.Height();
    SizeFromPool(OldImage, Width, Height);
    SizeFromPool(Scratch, Width, Height);
    SizeFromPool(Frame, Width, Height);
    SizeFromPool(Accumulated, Width, Height);
    Scratch.Clear(0);
    if (oldImage.GetSize() == NewImage.GetSize()) {
        OldImage = oldImage;
        Frame = oldImage;
    } else {
        // The effects read and move the old picture over the whole W x H, so it becomes
        // the picture it is shown as.
        Frame.SetSize(Width, Height);
        Frame.Clear(0);
        Rect all = Frame.BoundsRect();
        Rect source = all;
        if (ClipOneToOne(all, source, Frame, oldImage))
            CopyRows(Frame, all, oldImage, source);
        OldImage = Frame;
    }
    Accumulated = Frame;
    SrcRect = DstRect = Rect{};
    m_changedAreas.clear();
}

void SoftwareTransitionContext::Release()
{
    // The next transition takes these stores again instead of faulting in fresh ones.
    for (Bitmap32* picture : {&NewImage, &OldImage, &Scratch, &Frame, &Accumulated})
        RecycleBitmap(std::move(*picture));
    m_changedAreas.clear();
}

bool SoftwareTransitionContext::BeginFrame()
{
    for (const Rect& area : m_changedAreas)
        CopyRows(Frame, area, Accumulated, area);
    m_changedAreas.clear();
    return true;
}

Rect SoftwareTransitionContext::DrawIntoFrame(const Bitmap32& source, const Rect& sourceRect, const Rect& targetRect)
{
    if (targetRect.IsEmpty() || sourceRect.IsEmpty())
        return {};
    if (targetRect.Width() == sourceRect.Width() && targetRect.Height() == sourceRect.Height()) {
        Rect target = targetRect;
        Rect from = sourceRect;
        if (!ClipOneToOne(target, from, Frame, source))
            return {};
        CopyRows(Frame, target, source, from);
        return target;
    }
    const Rect written = targetRect.Intersected(Frame.BoundsRect());
    if (written.IsEmpty())
        return {};
    StretchDraw(Frame, targetRect, source, sourceRect, DrawMode::Opaque);
    return written;
}

void SoftwareTransitionContext::DrawNewPart()
{
    const Rect written = DrawIntoFrame(NewImage, SrcRect, DstRect);
    if (written.IsEmpty())
        return;
    if (DstRect.Width() == SrcRect.Width() && DstRect.Height() == SrcRect.Height()) {
        // The same pixels straight from the source, not read back from Frame.
        CopyRows(Accumulated, written, NewImage,
                 written.Translated(SrcRect.Left - DstRect.Left, SrcRect.Top - DstRect.Top));
        return;
    }
    // Only what the stretch drew may enter Accumulated. With its source inside the picture
    // it draws every pixel of its target, which can then be copied over; otherwise some
    // target pixels keep what Frame held (perhaps a part of the old picture), so the
    // stretch is repeated into Accumulated instead.
    if (Encloses(NewImage.BoundsRect(), SrcRect))
        CopyRows(Accumulated, written, Frame, written);
    else
        StretchDraw(Accumulated, DstRect, NewImage, SrcRect, DrawMode::Opaque);
}

void SoftwareTransitionContext::DrawOldPart()
{
    AddArea(m_changedAreas, DrawIntoFrame(OldImage, SrcRect, DstRect), kMaxChangedAreas);
}

void SoftwareTransitionContext::DrawScratchPart(bool)
{
    AddArea(m_changedAreas, DrawIntoFrame(Scratch, SrcRect, DstRect), kMaxChangedAreas);
}

void SoftwareTransitionContext::PresentFrame()
{
    if (!m_presenter)
        return;
    m_presenter(Frame);
    if (m_presenterAccess == PresenterAccess::DrawsFrame)
        AddArea(m_changedAreas, Frame.BoundsRect(), kMaxChangedAreas);
}

void SoftwareTransitionContext::PresentComposedFrame(const FrameComposer& compose)
{
    if (!m_composingPresenter) {
        TransitionContext::PresentComposedFrame(compose);
        return;
    }
    // Frame may be the target or may be left as it was: either way it is restored whole.
    AddArea(m_changedAreas, Frame.BoundsRect(), kMaxChangedAreas);
    m_composingPresenter(Frame, compose);
}

void SoftwareTransitionContext::MarkFrameChanged(const Rect& area)
{
    AddArea(m_changedAreas, area.Intersected(Frame.BoundsRect()), kMaxChangedAreas);
}

}  // namespace lumivane

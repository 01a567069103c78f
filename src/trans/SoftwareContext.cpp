#include "trans/SoftwareContext.h"

#include <cstring>

#include "common/Draw.h"

namespace lumivane {

namespace {

// Copies src's srcRect into dst's dstRect: row copies when the sizes agree, a bilinear
// stretch otherwise. Both rectangles are clipped to their pictures first.
void CopyPart(Bitmap32& dst, const Rect& dstRect, const Bitmap32& src, const Rect& srcRect)
{
    if (dstRect.Width() == srcRect.Width() && dstRect.Height() == srcRect.Height()) {
        Draw(dst, {dstRect.Left, dstRect.Top}, src, srcRect, DrawMode::Opaque);
        return;
    }
    StretchDraw(dst, dstRect, src, srcRect, DrawMode::Opaque);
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
    Frame.Clear(0);
    Draw(Frame, {0, 0}, OldImage, DrawMode::Opaque);
    Accumulated = Frame;
    SrcRect = DstRect = Rect{};
}

bool SoftwareTransitionContext::BeginFrame()
{
    Frame = Accumulated;
    return true;
}

void SoftwareTransitionContext::DrawNewPart()
{
    CopyPart(Frame, DstRect, NewImage, SrcRect);
    const Rect clipped = DstRect.Intersected(Frame.BoundsRect());
    if (!clipped.IsEmpty())
        Draw(Accumulated, {clipped.Left, clipped.Top}, Frame, clipped, DrawMode::Opaque);
}

void SoftwareTransitionContext::DrawOldPart() { CopyPart(Frame, DstRect, OldImage, SrcRect); }

void SoftwareTransitionContext::DrawScratchPart(bool) { CopyPart(Frame, DstRect, Scratch, SrcRect); }

void SoftwareTransitionContext::PresentFrame()
{
    if (m_presenter)
        m_presenter(Frame);
}

}  // namespace lumivane

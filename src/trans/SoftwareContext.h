#pragma once

#include <functional>
#include <vector>

#include "trans/TransitionContext.h"

namespace lumivane {

// Whether the presenter may draw into the frame it is handed (the overlay hook does).
enum class PresenterAccess {
    ReadsFrame,  // the frame is only read (painted, recorded)
    DrawsFrame,  // anything in the frame may have changed when the presenter returns
};

// The frame primitives drawn in software into the worker's own bitmaps. The worker and
// the tests use it alike; what happens to a finished frame is the presenter's business
// (the worker hands it to the user-interface thread, a test records it).
//
// BeginFrame does not copy the whole of Accumulated into Frame: the context remembers
// which rectangles of Frame may differ from Accumulated since the last BeginFrame (old
// and scratch parts, whatever a drawing presenter touched, areas an effect reported with
// MarkFrameChanged) and restores only those. DrawNewPart writes into both pictures, so
// what it draws never needs restoring. All five buffers keep their memory until Release.
class SoftwareTransitionContext : public TransitionContext {
public:
    using Presenter = std::function<void(Bitmap32& frame)>;
    // Shows a frame composed only now: runs `compose` on a target of its own (a window's back
    // buffer) or on `frame` itself, and shows the result.
    using ComposingPresenter = std::function<void(Bitmap32& frame, const FrameComposer& compose)>;

    // Copies both pictures; the caller may free its own right after. OldImage, Frame and
    // Accumulated start as the old picture drawn at (0, 0) on a picture of the new one's
    // size (transparent black where the old picture is smaller); Scratch starts cleared to 0.
    void Prepare(const Bitmap32& newImage, const Bitmap32& oldImage);
    void SetPresenter(Presenter presenter, PresenterAccess access = PresenterAccess::ReadsFrame)
    {
        m_presenter = std::move(presenter);
        m_presenterAccess = access;
    }
    // Frames composed whole go to this presenter, composed where it shows them; without
    // one they are composed into Frame and go to the presenter above.
    void SetComposingPresenter(ComposingPresenter presenter) { m_composingPresenter = std::move(presenter); }
    // Frees the five pictures.
    void Release();

    bool BeginFrame() override;
    void DrawNewPart() override;
    void DrawOldPart() override;
    void DrawScratchPart(bool accumulate) override;
    void PresentFrame() override;
    void MarkFrameChanged(const Rect& area) override;
    void PresentComposedFrame(const FrameComposer& compose) override;

private:
    // At most this many separate rectangles are remembered; more collapse into their
    // bounding box, which costs at most one full copy at the next BeginFrame.
    static constexpr std::size_t kMaxChangedAreas = 8;

    // Draws source's sourceRect into Frame's targetRect (1:1 or stretched); returns the
    // part of Frame written.
    Rect DrawIntoFrame(const Bitmap32& source, const Rect& sourceRect, const Rect& targetRect);

    Presenter m_presenter;
    ComposingPresenter m_composingPresenter;
    PresenterAccess m_presenterAccess = PresenterAccess::ReadsFrame;
    std::vector<Rect> m_changedAreas;  // parts of Frame that may differ from Accumulated
};

}  // namespace lumivane

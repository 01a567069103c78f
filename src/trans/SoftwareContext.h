#pragma once

#include <functional>

#include "trans/TransitionContext.h"

namespace lumivane {

// The frame primitives drawn in software into the worker's own bitmaps. The worker and
// the tests use it alike; what happens to a finished frame is the presenter's business
// (the worker hands it to the user-interface thread, a test records it).
class SoftwareTransitionContext : public TransitionContext {
public:
    using Presenter = std::function<void(Bitmap32& frame)>;

    // Copies both pictures; the caller may free its own right after. Frame and Accumulated
    // start as the old picture drawn at (0, 0) on a picture of the new one's size.
    void Prepare(const Bitmap32& newImage, const Bitmap32& oldImage);
    void SetPresenter(Presenter presenter) { m_presenter = std::move(presenter); }

    bool BeginFrame() override;
    void DrawNewPart() override;
    void DrawOldPart() override;
    void DrawScratchPart(bool accumulate) override;
    void PresentFrame() override;

private:
    Presenter m_presenter;
};

}  // namespace lumivane

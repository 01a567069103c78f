#pragma once

#include <cstdint>
#include <functional>

#include "common/Bitmap32.h"
#include "common/Clock.h"
#include "common/Geometry.h"
#include "trans/TransitionFlags.h"

namespace lumivane {

// Writes every pixel of a whole frame into `target`, a picture of the transition's size.
using FrameComposer = std::function<void(Bitmap32& target)>;

// What every effect sees of the running transition: the five pictures the worker owns,
// the source and destination rectangles of the next draw, and the frame primitives.
// All geometry is in pixels of the new image (Width x Height); all times are MsClock ms.
//
// Invariants kept by the primitives:
//   - Accumulated holds the picture as far as the transition has got: the old image plus
//     every part of the new image drawn with DrawNewPart.
//   - After BeginFrame, Frame equals Accumulated.
class TransitionContext {
public:
    virtual ~TransitionContext() = default;

    int Width = 0;   // W of the effect tables
    int Height = 0;  // H of the effect tables

    Bitmap32 NewImage;
    // The old picture as the transition shows it: drawn at (0, 0) on a picture of the new
    // one's size, transparent black where it is smaller.
    Bitmap32 OldImage;
    Bitmap32 Scratch;      // working picture of the mask, zoom and fade effects
    Bitmap32 Frame;        // the frame being composed
    Bitmap32 Accumulated;  // see above

    Rect SrcRect;
    Rect DstRect;

    // Frame primitives. BeginFrame returns false when no frame can be begun; the slide
    // effects end then (the software path always succeeds).
    virtual bool BeginFrame() = 0;
    // NewImage's SrcRect into Frame's DstRect (stretched when the sizes differ), and the
    // same pixels into Accumulated.
    virtual void DrawNewPart() = 0;
    // OldImage's SrcRect into Frame's DstRect; Accumulated is untouched.
    virtual void DrawOldPart() = 0;
    // Scratch's SrcRect into Frame's DstRect; on the software path Accumulated is
    // untouched whatever `accumulate` says.
    virtual void DrawScratchPart(bool accumulate) = 0;
    // Hands Frame to the user-interface thread and waits until it has been shown.
    virtual void PresentFrame() = 0;
    // An effect that writes into Frame itself, not through the primitives above, says
    // where (before or after writing, within the same frame): BeginFrame restores only the
    // parts of Frame known to differ from Accumulated.
    virtual void MarkFrameChanged(const Rect& /*area*/) {}
    // Presents a frame that `compose` writes whole from the pictures (the fades), without
    // Frame's earlier content. The plain way composes into Frame and presents it; a context
    // whose presenter can compose straight into what it shows skips that copy. Either way
    // Frame counts as changed everywhere afterwards.
    virtual void PresentComposedFrame(const FrameComposer& compose)
    {
        compose(Frame);
        MarkFrameChanged(Frame.BoundsRect());
        PresentFrame();
    }

    // True once TransitionAbort or TransitionSkip is set; effects test it at frame boundaries.
    bool StopRequested() const { return TransitionAbort.load() || TransitionSkip.load(); }
    std::int32_t Duration() const { return TransitionDuration.load(); }
    std::uint32_t Now() const { return MsClock(); }
    void Sleep(std::uint32_t ms) const { SleepMs(ms); }
    // The pause of a time-driven effect after presenting a frame: `ms` without display
    // pacing; with it, until the display's next frame is due, so that no frame is composed
    // that the display cannot show (the effect then draws its state at that time). The
    // counted effects keep their own pauses (Sleep).
    void SleepToNextFrame(std::uint32_t ms) const;

    // The display's frame period in microseconds; 0 (the default: tests, tools) paces nothing.
    void SetFramePeriodUs(std::uint32_t periodUs)
    {
        m_framePeriodUs = periodUs;
        m_pacedFrames = 0;
        m_pacingStarted = false;
    }
private:
    std::uint32_t m_framePeriodUs = 0;
    // The frames are due at m_pacingStartMs + k x period, for k = 1, 2, ...
    mutable std::uint32_t m_pacingStartMs = 0;
    mutable std::uint64_t m_pacedFrames = 0;
    mutable bool m_pacingStarted = false;
};

inline void TransitionContext::SleepToNextFrame(std::uint32_t ms) const
{
    if (m_framePeriodUs == 0) {
        SleepMs(ms);
        return;
    }
    const std::uint32_t now = MsClock();
    if (!m_pacingStarted) {
        m_pacingStartMs = now;
        m_pacingStarted = true;
    }
    ++m_pacedFrames;
    const auto due = m_pacingStartMs + static_cast<std::uint32_t>(m_pacedFrames * m_framePeriodUs / 1000);
    const auto wait = static_cast<std::int32_t>(due - now);
    if (wait > 0) {
        SleepMs(static_cast<std::uint32_t>(wait));
        return;
    }
    // Late: this frame goes at once, and a frame more than a period late starts the schedule
    // again from now rather than hurrying to catch up.
    if (static_cast<std::int64_t>(-wait) * 1000 > m_framePeriodUs) {
        m_pacingStartMs = now;
        m_pacedFrames = 0;
    }
    SleepMs(ms);
}

}  // namespace lumivane

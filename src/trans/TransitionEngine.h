#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "common/Bitmap32.h"
#include "common/UiDispatcher.h"
#include "trans/SoftwareContext.h"
#include "trans/TransitionFlags.h"

namespace lumivane {

// Paints a finished frame where the transition is shown (a window, a picture control, a
// recorder). Runs on the user-interface thread; only reads the frame.
using TransitionPresenter = std::function<void(const Bitmap32& frame)>;
// The per-frame hook (the overlays): runs on the user-interface thread before the frame
// is painted and may draw into it; what it draws never enters the accumulated picture.
using TransitionFrameHook = std::function<void(Bitmap32& frame)>;
// Shows a frame that is composed only now (the fades compose every pixel anew): runs
// `compose` on a target of its own of frame's size (a window's back buffer), or on `frame`
// itself, and shows the result. Runs on the user-interface thread.
using ComposingPresenter = SoftwareTransitionContext::ComposingPresenter;
// The terminate notification: runs on the user-interface thread once the worker is done.
using TransitionTerminate = std::function<void()>;

class TransitionWorker;

// One transition from an old picture to a new one. The constructor copies everything it
// needs on the calling thread; Execute runs the effect, draws the final frame (unless
// TransitionNoFinalFrame), frees the pictures and clears TransitionRunning. Every frame
// goes to the user-interface thread through CurrentUiDispatcher(): the hook first, then
// the presenter. With an owner, frames go through the owner's gate, so they are dropped
// once the owner closes.
class TTransThread {
public:
    TTransThread(int effect, TransitionPresenter canvas, const Bitmap32& newImage, TransitionFrameHook onFrame,
                 const Bitmap32& oldImage, TransitionWorker* owner = nullptr);
    TTransThread(const TTransThread&) = delete;
    TTransThread& operator=(const TTransThread&) = delete;

    // The run body on the calling thread. Swallows every error: an effect that fails ends
    // at once and the final frame is skipped. `beforeRelease`, when set, sees the finished
    // transition (the effect actually run, Accumulated) just before the pictures are freed.
    void Execute(const std::function<void(const TTransThread&)>& beforeRelease = {});

    // The effect number; after Execute's start, the one actually run (a random one for a
    // number outside 0..120).
    int Effect() const { return m_effect; }
    const TransitionContext& Context() const { return m_context; }
    // Paces the time-driven effects to a display of this frame period (0: unpaced).
    void SetFramePeriodUs(std::uint32_t periodUs) { m_context.SetFramePeriodUs(periodUs); }

private:
    void DoCut();
    void PresentOnUiThread(Bitmap32& frame);
    void PresentComposedOnUiThread(Bitmap32& frame, const FrameComposer& compose);

    int m_effect;
    TransitionPresenter m_canvas;
    TransitionFrameHook m_onFrame;
    ComposingPresenter m_composingCanvas;
    TransitionWorker* m_owner;
    SoftwareTransitionContext m_context;  // the five pictures and the primitives
};

// The transition worker thread and its owner's hold on it. The saver window's show (or
// the settings panel's effect preview) holds one, starts its transitions through it and
// closes it when the window closes. Only one transition runs at a time: callers check
// TransitionRunning first. Every member is called on the user-interface thread.
class TransitionWorker {
public:
    TransitionWorker() = default;
    // Closes the worker. Must not run inside one of the worker's own hand-overs.
    ~TransitionWorker();
    TransitionWorker(const TransitionWorker&) = delete;
    TransitionWorker& operator=(const TransitionWorker&) = delete;

    // Starts a transition on the worker thread and returns at once. Reseeds the random
    // generator, clears TransitionAbort and TransitionSkip, sets TransitionRunning and
    // TransitionDuration := durationMs and copies both pictures (the caller may free or
    // reuse its own as soon as this returns). Returns true when the worker was started:
    // then `onTerminate` runs once on the user-interface thread after the transition ended
    // and TransitionRunning was cleared, unless the worker is closed first. Returns false,
    // and never runs `onTerminate`, while the previous transition still runs and once the
    // worker is closed (the flags are left alone), and on any error while starting
    // (TransitionRunning is then clear); nothing is reported.
    bool StartTransition(TransitionPresenter canvas, const Bitmap32& newImage, int effect, std::int32_t durationMs,
                         TransitionFrameHook onFrame, const Bitmap32& oldImage, TransitionTerminate onTerminate = {});

    // The close step. A running transition gets TransitionAbort and TransitionNoFinalFrame,
    // so it stops at its next frame without the final frame, and its hand-overs to the
    // user-interface thread are called off, queued ones included: a transition cut short
    // this way never gets its terminate notification, nor does one whose notification was
    // still queued. Then the thread is joined, unless Close runs inside one of the
    // worker's frame hand-overs (the thread ends right after it; the destructor joins it).
    // Later transitions do not start.
    void Close();

    // Paces the frames of the transitions started from now on to a display of this
    // refresh rate (frames per second); 0 leaves them unpaced.
    void SetDisplayRefreshRate(double framesPerSecond)
    {
        m_framePeriodUs = framesPerSecond > 0 ? static_cast<std::uint32_t>(1e6 / framesPerSecond + 0.5) : 0;
    }

    // Transitions started from now on hand the frames they compose whole (the fades) to
    // `presenter`, which composes them where it shows them, instead of composing them first
    // and handing them to the canvas. Not used with a frame hook, which draws on the frame.
    void SetComposingPresenter(ComposingPresenter presenter) { m_composingPresenter = std::move(presenter); }

private:
    friend class TTransThread;
    std::uint32_t m_framePeriodUs = 0;
    ComposingPresenter m_composingPresenter;
    // Runs a frame hand-over through the gate, marking the thread that runs it.
    void HandOver(const std::function<void()>& work);

    HandOverGate m_gate;
    std::thread m_thread;
    // From StartTransition until the transition has ended: cleared by the worker just
    // before TransitionRunning, so a caller that saw TransitionRunning clear is never
    // refused while the thread frees the transition.
    std::atomic<bool> m_running{false};
};

// What RunTransitionNow may do beyond TransitionWorker::StartTransition.
struct TransitionRunOptions {
    // Seeds the random generator with this instead of reseeding it from the clock, so a
    // random effect (and the random families) repeat.
    std::optional<std::uint32_t> Seed;
    // Sees the finished transition before its pictures are freed.
    std::function<void(const TTransThread&)> BeforeRelease;
    // Paces the frames as for a display of this frame period, in microseconds (see
    // TransitionWorker::SetDisplayRefreshRate); 0 leaves them unpaced.
    std::uint32_t FramePeriodUs = 0;
};

// The same transition as TransitionWorker::StartTransition, run to its end on the calling
// thread (tests, the effect renderer, the benchmark). Frames and the terminate notification
// still go through CurrentUiDispatcher().RunSync, which must therefore not wait for the
// calling thread.
bool RunTransitionNow(TransitionPresenter canvas, const Bitmap32& newImage, int effect, std::int32_t durationMs,
                      TransitionFrameHook onFrame, const Bitmap32& oldImage, TransitionTerminate onTerminate = {},
                      const TransitionRunOptions& options = {});

// 0 for an empty list, else the code (as an unsigned char) of one of its characters,
// chosen uniformly at random.
int RandomEffect(const std::string& effectList);

}  // namespace lumivane

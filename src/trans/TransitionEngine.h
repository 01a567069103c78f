#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/Bitmap32.h"
#include "trans/SoftwareContext.h"
#include "trans/TransitionFlags.h"

namespace lumivane {

// Paints a finished frame where the transition is shown (a window, a picture control, a
// recorder). Runs on the user-interface thread; only reads the frame.
using TransitionPresenter = std::function<void(const Bitmap32& frame)>;
// The per-frame hook (the overlays): runs on the user-interface thread before the frame
// is painted and may draw into it; what it draws never enters the accumulated picture.
using TransitionFrameHook = std::function<void(Bitmap32& frame)>;
// The terminate notification: runs on the user-interface thread once the worker is done.
using TransitionTerminate = std::function<void()>;

class TTransThread;

// The running worker, or nullptr. Set by StartTransition before the worker starts and
// cleared by the worker when it ends; the user-interface thread only compares it with
// nullptr (the worker frees itself, so the pointer must never be dereferenced there).
extern std::atomic<TTransThread*> CurrentTransition;

// One transition from an old picture to a new one. The constructor copies everything it
// needs on the calling thread; Execute runs the effect, draws the final frame (unless
// TransitionNoFinalFrame), frees the pictures and clears CurrentTransition and
// TransitionRunning. Every frame goes to the user-interface thread through
// CurrentUiDispatcher().RunSync: the hook first, then the presenter.
class TTransThread {
public:
    TTransThread(int effect, TransitionPresenter canvas, const Bitmap32& newImage, TransitionFrameHook onFrame,
                 const Bitmap32& oldImage);
    TTransThread(const TTransThread&) = delete;
    TTransThread& operator=(const TTransThread&) = delete;

    // Starts a detached std::thread that runs Execute, then delivers `onTerminate` on the
    // user-interface thread (RunSync, after TransitionRunning is cleared) and frees the
    // object. Ownership passes to the thread.
    static void Start(std::unique_ptr<TTransThread> thread, TransitionTerminate onTerminate);

    // The run body on the calling thread. Swallows every error: an effect that fails ends
    // at once and the final frame is skipped. `beforeRelease`, when set, sees the finished
    // transition (the effect actually run, Accumulated) just before the pictures are freed.
    void Execute(const std::function<void(const TTransThread&)>& beforeRelease = {});

    // The effect number; after Execute's start, the one actually run (a random one for a
    // number outside 0..120).
    int Effect() const { return m_effect; }
    const TransitionContext& Context() const { return m_context; }

private:
    void DoCut();
    void PresentOnUiThread(Bitmap32& frame);

    int m_effect;
    TransitionPresenter m_canvas;
    TransitionFrameHook m_onFrame;
    SoftwareTransitionContext m_context;  // the five pictures and the primitives
};

// Starts a transition on a worker thread and returns at once (callers first check that
// TransitionRunning is clear). Reseeds the random generator, clears TransitionAbort and
// TransitionSkip, sets TransitionRunning and TransitionDuration := durationMs, copies both
// pictures (the caller may free or reuse its own as soon as this returns) and stores the
// worker in CurrentTransition. Returns true when the worker was started: then
// `onTerminate` runs exactly once on the user-interface thread after it ended. On any
// error CurrentTransition is nullptr, TransitionRunning is clear, `onTerminate` is never
// run and false is returned; nothing else is reported.
bool StartTransition(TransitionPresenter canvas, const Bitmap32& newImage, int effect, std::int32_t durationMs,
                     TransitionFrameHook onFrame, const Bitmap32& oldImage, TransitionTerminate onTerminate = {});

// What RunTransitionNow may do beyond StartTransition.
struct TransitionRunOptions {
    // Seeds the random generator with this instead of reseeding it from the clock, so a
    // random effect (and the random families) repeat.
    std::optional<std::uint32_t> Seed;
    // Sees the finished transition before its pictures are freed.
    std::function<void(const TTransThread&)> BeforeRelease;
};

// The same transition as StartTransition, run to its end on the calling thread (tests,
// the effect renderer, the benchmark). Frames and the terminate notification still go
// through CurrentUiDispatcher(), which must therefore not wait for the calling thread.
bool RunTransitionNow(TransitionPresenter canvas, const Bitmap32& newImage, int effect, std::int32_t durationMs,
                      TransitionFrameHook onFrame, const Bitmap32& oldImage, TransitionTerminate onTerminate = {},
                      const TransitionRunOptions& options = {});

// Waits until no worker started by StartTransition is alive any more (the terminate
// notification delivered, the object freed), for at most `timeout`; true when none is.
// For process exit and tests. Must not be called on the user-interface thread while the
// installed dispatcher would need that thread to finish a worker's RunSync.
bool WaitForTransitionEnd(std::chrono::milliseconds timeout = std::chrono::milliseconds::max());

// 0 for an empty list, else the code (as an unsigned char) of one of its characters,
// chosen uniformly at random.
int RandomEffect(const std::string& effectList);

}  // namespace lumivane

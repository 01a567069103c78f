#include "trans/TransitionEngine.h"

#include <utility>

#include "common/Random.h"
#include "common/UiDispatcher.h"
#include "trans/EffectCatalogue.h"

namespace lumivane {

namespace {

void BeginTransitionState(std::int32_t durationMs)
{
    TransitionAbort = false;
    TransitionSkip = false;
    TransitionRunning = true;
    TransitionDuration = durationMs;
}

void ResetTransitionState() { TransitionRunning = false; }

// The worker whose frame hand-over runs on this thread right now, if any.
thread_local const TransitionWorker* t_handingOver = nullptr;

// The notification's own failure is the receiver's business; the worker is done.
TransitionTerminate Swallowing(TransitionTerminate onTerminate)
{
    return [onTerminate = std::move(onTerminate)] {
        try {
            onTerminate();
        } catch (...) {
        }
    };
}

}  // namespace

TTransThread::TTransThread(int effect, TransitionPresenter canvas, const Bitmap32& newImage,
                           TransitionFrameHook onFrame, const Bitmap32& oldImage, TransitionWorker* owner)
    : m_effect(effect), m_canvas(std::move(canvas)), m_onFrame(std::move(onFrame)), m_owner(owner)
{
    m_context.Prepare(newImage, oldImage);
    if (m_owner) {
        m_context.SetFramePeriodUs(m_owner->m_framePeriodUs);
        if (!m_onFrame)
            m_composingCanvas = m_owner->m_composingPresenter;
    }
    if (m_composingCanvas)
        m_context.SetComposingPresenter(
            [this](Bitmap32& frame, const FrameComposer& compose) { PresentComposedOnUiThread(frame, compose); });
    // The hook may draw anywhere in the frame, so with a hook every frame begins with a
    // full restore; without one only what the effect itself changed is restored.
    m_context.SetPresenter([this](Bitmap32& frame) { PresentOnUiThread(frame); },
                           m_onFrame ? PresenterAccess::DrawsFrame : PresenterAccess::ReadsFrame);
}

void TTransThread::PresentOnUiThread(Bitmap32& frame)
{
    const auto present = [&] {
        // A failing hook or painter loses this one frame, not the transition.
        try {
            if (m_onFrame)
                m_onFrame(frame);
            if (m_canvas)
                m_canvas(frame);
        } catch (...) {
        }
    };
    if (m_owner)
        m_owner->HandOver(present);
    else
        CurrentUiDispatcher().RunSync(present);
}

void TTransThread::PresentComposedOnUiThread(Bitmap32& frame, const FrameComposer& compose)
{
    m_owner->HandOver([&] {
        try {
            m_composingCanvas(frame, compose);
        } catch (...) {
        }
    });
}

void TTransThread::DoCut()
{
    m_context.BeginFrame();
    m_context.SrcRect = m_context.DstRect = Rect{0, 0, m_context.Width, m_context.Height};
    m_context.DrawNewPart();
    m_context.PresentFrame();
}

void TTransThread::Execute(const std::function<void(const TTransThread&)>& beforeRelease)
{
    try {
        if (m_effect < 0 || m_effect > kEffectCount)
            m_effect = 1 + Random(kEffectCount);
        if (m_effect == 0)
            DoCut();
        m_context.SrcRect = m_context.DstRect = Rect{};
        if (const EffectInfo* info = FindEffect(m_effect))
            info->Handler(m_context, info->SubNumber);
        // However the effect ended (finished, skipped, aborted), the whole new picture is
        // left on the screen and in Accumulated, unless the saver is finishing.
        if (!TransitionNoFinalFrame)
            DoCut();
    } catch (...) {
        // An effect that fails ends silently, without the final frame; the show goes on.
    }
    if (beforeRelease) {
        try {
            beforeRelease(*this);
        } catch (...) {
        }
    }
    m_context.Release();
    // The owner's flag first: once TransitionRunning is clear, a caller that checked it may
    // start the next transition at once, and the owner must not refuse it.
    if (m_owner)
        m_owner->m_running = false;
    TransitionRunning = false;
}

TransitionWorker::~TransitionWorker()
{
    Close();
    if (m_thread.joinable())
        m_thread.join();
}

bool TransitionWorker::StartTransition(TransitionPresenter canvas, const Bitmap32& newImage, int effect,
                                       std::int32_t durationMs, TransitionFrameHook onFrame,
                                       const Bitmap32& oldImage, TransitionTerminate onTerminate)
{
    if (m_gate.IsClosed() || m_running)
        return false;
    // The previous worker has ended its transition; at most freeing it and queueing its
    // terminate notification, neither of which waits for this thread, are left.
    if (m_thread.joinable())
        m_thread.join();
    try {
        Randomize();
        BeginTransitionState(durationMs);
        auto run = std::make_unique<TTransThread>(effect, std::move(canvas), newImage, std::move(onFrame), oldImage,
                                                  this);
        m_running = true;
        m_thread = std::thread([this, run = std::move(run), onTerminate = std::move(onTerminate)]() mutable {
            run->Execute();
            run.reset();
            // Queued, not waited for, so the thread ends at once and the owner may join it
            // from the notification itself; the gate drops it once the owner has closed.
            if (onTerminate) {
                try {
                    CurrentUiDispatcher().PostUnlessClosed(Swallowing(std::move(onTerminate)), m_gate);
                } catch (...) {
                }
            }
        });
        return true;
    } catch (...) {
        m_running = false;
        ResetTransitionState();
        return false;
    }
}

void TransitionWorker::Close()
{
    if (m_running) {
        TransitionAbort = true;
        TransitionNoFinalFrame = true;
    }
    m_gate.Close();
    // Inside a frame hand-over the worker waits for this very call to return.
    if (t_handingOver != this && m_thread.joinable())
        m_thread.join();
}

void TransitionWorker::HandOver(const std::function<void()>& work)
{
    // A frame the closed gate drops is simply not shown: the stop flags end the effect.
    CurrentUiDispatcher().RunSyncUnlessClosed(
        [&] {
            const TransitionWorker* outer = std::exchange(t_handingOver, this);
            work();
            t_handingOver = outer;
        },
        m_gate);
}

bool RunTransitionNow(TransitionPresenter canvas, const Bitmap32& newImage, int effect, std::int32_t durationMs,
                      TransitionFrameHook onFrame, const Bitmap32& oldImage, TransitionTerminate onTerminate,
                      const TransitionRunOptions& options)
{
    std::unique_ptr<TTransThread> thread;
    try {
        if (options.Seed)
            RandomSeed(*options.Seed);
        else
            Randomize();
        BeginTransitionState(durationMs);
        thread = std::make_unique<TTransThread>(effect, std::move(canvas), newImage, std::move(onFrame), oldImage);
        thread->SetFramePeriodUs(options.FramePeriodUs);
    } catch (...) {
        ResetTransitionState();
        return false;
    }
    thread->Execute(options.BeforeRelease);
    thread.reset();
    if (onTerminate)
        CurrentUiDispatcher().RunSync(Swallowing(std::move(onTerminate)));
    return true;
}

int RandomEffect(const std::string& effectList)
{
    if (effectList.empty())
        return 0;
    return static_cast<unsigned char>(effectList[Random(static_cast<int>(effectList.size()))]);
}

}  // namespace lumivane

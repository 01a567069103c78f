#include "trans/TransitionEngine.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "common/Random.h"
#include "common/UiDispatcher.h"
#include "trans/EffectCatalogue.h"

namespace lumivane {

std::atomic<TTransThread*> CurrentTransition{nullptr};

namespace {

// Workers started by StartTransition and not yet finished, so that process exit can wait
// for them. Guarded by g_workersMutex.
std::mutex g_workersMutex;
std::condition_variable g_workersDone;
int g_liveWorkers = 0;

void BeginTransitionState(std::int32_t durationMs)
{
    TransitionAbort = false;
    TransitionSkip = false;
    TransitionRunning = true;
    TransitionDuration = durationMs;
}

void ResetTransitionState()
{
    CurrentTransition = nullptr;
    TransitionRunning = false;
}

void DeliverTerminate(const TransitionTerminate& onTerminate)
{
    if (!onTerminate)
        return;
    try {
        CurrentUiDispatcher().RunSync(onTerminate);
    } catch (...) {
        // The notification's own failure is the receiver's business; the worker is done.
    }
}

}  // namespace

TTransThread::TTransThread(int effect, TransitionPresenter canvas, const Bitmap32& newImage,
                           TransitionFrameHook onFrame, const Bitmap32& oldImage)
    : m_effect(effect), m_canvas(std::move(canvas)), m_onFrame(std::move(onFrame))
{
    m_context.Prepare(newImage, oldImage);
    // The hook may draw anywhere in the frame, so with a hook every frame begins with a
    // full restore; without one only what the effect itself changed is restored.
    m_context.SetPresenter([this](Bitmap32& frame) { PresentOnUiThread(frame); },
                           m_onFrame ? PresenterAccess::DrawsFrame : PresenterAccess::ReadsFrame);
}

void TTransThread::PresentOnUiThread(Bitmap32& frame)
{
    CurrentUiDispatcher().RunSync([&] {
        // A failing hook or painter loses this one frame, not the transition.
        try {
            if (m_onFrame)
                m_onFrame(frame);
            if (m_canvas)
                m_canvas(frame);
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
    TTransThread* self = this;
    CurrentTransition.compare_exchange_strong(self, nullptr);
    TransitionRunning = false;
}

void TTransThread::Start(std::unique_ptr<TTransThread> thread, TransitionTerminate onTerminate)
{
    {
        std::lock_guard lock(g_workersMutex);
        ++g_liveWorkers;
    }
    try {
        std::thread([worker = std::move(thread), onTerminate = std::move(onTerminate)]() mutable {
            worker->Execute();
            worker.reset();
            // After the flags are clear, so the receiver (the slide show's restart) sees
            // the engine idle.
            DeliverTerminate(onTerminate);
            std::lock_guard lock(g_workersMutex);
            --g_liveWorkers;
            g_workersDone.notify_all();
        }).detach();
    } catch (...) {
        std::lock_guard lock(g_workersMutex);
        --g_liveWorkers;
        throw;
    }
}

bool StartTransition(TransitionPresenter canvas, const Bitmap32& newImage, int effect, std::int32_t durationMs,
                     TransitionFrameHook onFrame, const Bitmap32& oldImage, TransitionTerminate onTerminate)
{
    try {
        Randomize();
        BeginTransitionState(durationMs);
        auto thread = std::make_unique<TTransThread>(effect, std::move(canvas), newImage, std::move(onFrame), oldImage);
        // Published before the worker runs: the worker clears it when it ends.
        CurrentTransition = thread.get();
        TTransThread::Start(std::move(thread), std::move(onTerminate));
        return true;
    } catch (...) {
        ResetTransitionState();
        return false;
    }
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
        CurrentTransition = thread.get();
    } catch (...) {
        ResetTransitionState();
        return false;
    }
    thread->Execute(options.BeforeRelease);
    thread.reset();
    DeliverTerminate(onTerminate);
    return true;
}

bool WaitForTransitionEnd(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(g_workersMutex);
    const auto idle = [] { return g_liveWorkers == 0; };
    if (timeout == std::chrono::milliseconds::max()) {
        g_workersDone.wait(lock, idle);
        return true;
    }
    return g_workersDone.wait_for(lock, timeout, idle);
}

int RandomEffect(const std::string& effectList)
{
    if (effectList.empty())
        return 0;
    return static_cast<unsigned char>(effectList[Random(static_cast<int>(effectList.size()))]);
}

}  // namespace lumivane

/*
 * Carries work from worker threads to the user-interface thread, and lets a gate cancel what has
 * not begun. The gate, its calls and its guarded functions share one State, whose mutex guards the
 * closed flag and each call's phase. Run and Wait meet through that phase: Queued becomes Running
 * and then Done, or Dropped if the gate closes or Wait gives up first. The process-wide dispatcher
 * is an atomic pointer that starts at the inline one.
 */
#include "common/UiDispatcher.h"

#include <atomic>

namespace lumivane {

struct HandOverGate::State {
    std::mutex Mutex;
    std::condition_variable Changed;
    bool Closed = false;
};

HandOverGate::HandOverGate() : m_state(std::make_shared<State>()) {}

void HandOverGate::Close()
{
    {
        std::lock_guard lock(m_state->Mutex);
        m_state->Closed = true;
    }
    // Wakes the waiters of every call of this gate; each checks its own phase again.
    m_state->Changed.notify_all();
}

bool HandOverGate::IsClosed() const
{
    std::lock_guard lock(m_state->Mutex);
    return m_state->Closed;
}

std::shared_ptr<HandOverGate::Call> HandOverGate::NewCall(const std::function<void()>& work) const
{
    return std::make_shared<Call>(m_state, work);
}

std::function<void()> HandOverGate::Guarded(std::function<void()> work) const
{
    // Captures the state, not the gate, so the function may outlive the gate. The lock is released
    // before the work runs, so the work may itself use the gate.
    return [state = m_state, work = std::move(work)] {
        {
            std::lock_guard lock(state->Mutex);
            if (state->Closed)
                return;
        }
        work();
    };
}

HandOverGate::Call::Call(std::shared_ptr<State> state, const std::function<void()>& work)
    : m_state(std::move(state)), m_work(&work)
{
}

void HandOverGate::Call::Run()
{
    {
        std::lock_guard lock(m_state->Mutex);
        // Wait has already given up, and the work it pointed to may be gone.
        if (m_phase != Phase::Queued)
            return;
        if (m_state->Closed) {
            m_phase = Phase::Dropped;
            m_state->Changed.notify_all();
            return;
        }
        // Claimed under the lock: from here on Wait no longer returns early when the gate closes.
        m_phase = Phase::Running;
    }
    try {
        (*m_work)();
    } catch (...) {
        // Written without the lock, but before Done is set under it, so Wait sees it once it sees
        // Done.
        m_error = std::current_exception();
    }
    {
        std::lock_guard lock(m_state->Mutex);
        m_phase = Phase::Done;
    }
    m_state->Changed.notify_all();
}

bool HandOverGate::Call::Wait()
{
    std::unique_lock lock(m_state->Mutex);
    m_state->Changed.wait(lock, [&] {
        // A call still queued at a closed gate ends the wait even if Run is never called; a
        // running one does not.
        return m_phase == Phase::Done || m_phase == Phase::Dropped || (m_phase == Phase::Queued && m_state->Closed);
    });
    if (m_phase != Phase::Done) {
        // From here on Run does nothing, so the work (the caller's) is never touched again.
        m_phase = Phase::Dropped;
        return false;
    }
    if (m_error)
        std::rethrow_exception(m_error);
    return true;
}

namespace {

// Runs everything on the calling thread at once. A gate closed by another thread while a
// piece of work runs does not stop that work.
class InlineDispatcher final : public UiDispatcher {
public:
    void RunSync(const std::function<void()>& work) override { work(); }
    bool RunSyncUnlessClosed(const std::function<void()>& work, const HandOverGate& gate) override
    {
        if (gate.IsClosed())
            return false;
        work();
        return true;
    }
    void PostUnlessClosed(std::function<void()> work, const HandOverGate& gate) override
    {
        gate.Guarded(std::move(work))();
    }
};
InlineDispatcher g_inline;
std::atomic<UiDispatcher*> g_dispatcher{&g_inline};

}  // namespace

UiDispatcher& CurrentUiDispatcher() { return *g_dispatcher.load(std::memory_order_acquire); }

void InstallUiDispatcher(UiDispatcher* dispatcher)
{
    // Only the pointer is stored, so the dispatcher must outlive its use. Release pairs with the
    // acquire in CurrentUiDispatcher, so other threads see a fully built object.
    g_dispatcher.store(dispatcher ? dispatcher : &g_inline, std::memory_order_release);
}

}  // namespace lumivane

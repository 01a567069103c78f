#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

namespace lumivane {

// Lets the owner of a worker call off the worker's hand-overs to the user-interface
// thread, so that the owner can stop and join its worker on that thread without the
// worker waiting for the thread that is joining it. Once closed, work that the
// user-interface thread has not begun is dropped (also work already queued), and the
// worker waiting for it is released at once; work that has begun is waited for. A gate
// stays closed.
class HandOverGate {
public:
    HandOverGate();
    HandOverGate(const HandOverGate&) = delete;
    HandOverGate& operator=(const HandOverGate&) = delete;

    // Any thread; usually the owner's on the user-interface thread.
    void Close();
    bool IsClosed() const;

    class Call;
    // For dispatchers: one hand-over of `work` through this gate. The dispatcher queues
    // Run on the user-interface thread and Wait on the worker. The call keeps what it needs
    // alive, so Run may come after the gate and its owner are gone; it then does nothing.
    // `work` must live until Wait returns.
    std::shared_ptr<Call> NewCall(const std::function<void()>& work) const;
    // For dispatchers: `work` wrapped so that it runs only while the gate is open. It runs
    // on the user-interface thread, where the owner closes the gate, so it never runs after
    // the owner closed it.
    std::function<void()> Guarded(std::function<void()> work) const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

class HandOverGate::Call {
public:
    Call(std::shared_ptr<State> state, const std::function<void()>& work);
    // User-interface thread: runs the work unless the worker has given up on it or the gate
    // is closed. An exception of the work is handed to the worker.
    void Run();
    // The worker: true once the work has run (rethrowing its exception), false without it
    // when the gate was closed before the user-interface thread began it.
    bool Wait();

private:
    enum class Phase { Queued, Running, Done, Dropped };

    std::shared_ptr<State> m_state;
    const std::function<void()>* m_work;
    Phase m_phase = Phase::Queued;  // guarded by the gate's mutex
    std::exception_ptr m_error;
};

// Runs a piece of work on the user-interface thread. Workers (transitions, feeds, updates)
// hand their results over through it. Production installs a Qt queued call; without one,
// work runs inline on the calling thread, which is what tests and command-line tools want.
class UiDispatcher {
public:
    virtual ~UiDispatcher() = default;
    // Runs `work` on the user-interface thread and waits until it has run.
    virtual void RunSync(const std::function<void()>& work) = 0;
    // The same through `gate`: returns false without running `work` when the gate is
    // closed before the user-interface thread begins it, also while the caller waits.
    virtual bool RunSyncUnlessClosed(const std::function<void()>& work, const HandOverGate& gate) = 0;
    // Queues `work` for the user-interface thread and returns at once; it runs there unless
    // `gate` is closed first.
    virtual void PostUnlessClosed(std::function<void()> work, const HandOverGate& gate) = 0;
};

UiDispatcher& CurrentUiDispatcher();
void InstallUiDispatcher(UiDispatcher* dispatcher);  // nullptr restores the inline one

}  // namespace lumivane

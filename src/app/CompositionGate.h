#pragma once

#include <functional>

class QObject;

namespace lumivane {

// Keeps the saver answering its input while an item is read and composed on the
// user-interface thread. A saver holds the keyboard and the mouse, so a long read must
// never lock the user out.
//
// The reads of a composition go chunk by chunk and ask PollCancelled between chunks; the
// gate lets the pending events run there, so input reaches the exit filter at once. Those
// events must not pull the composition's world from under it: while a composition runs,
// an exit (or a close of the window) only asks for the end with RequestExit. The read then
// stops at its next chunk, the item is skipped, and the finish step runs from the event
// loop once the composition has returned. A composition is never entered twice.
class CompositionGate {
public:
    // `finish` is the finish step asked for during a composition; it is posted to the
    // event loop with `context` (dropped if context is gone by then).
    CompositionGate(QObject& context, std::function<void()> finish);

    // Runs compose, unless a composition is already running: then nothing happens.
    void Run(const std::function<void()>& compose);
    bool Running() const { return m_running; }

    // The chunk check of a composition's reads: lets the pending events run, then says
    // whether the saver is to end.
    bool PollCancelled();

    // The end was asked for while a composition runs.
    void RequestExit() { m_exitRequested = true; }

private:
    QObject& m_context;
    std::function<void()> m_finish;
    bool m_running = false;
    bool m_exitRequested = false;
};

}  // namespace lumivane

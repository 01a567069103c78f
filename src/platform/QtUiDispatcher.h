#pragma once

#include "common/UiDispatcher.h"

namespace lumivane {

// Runs work on the thread of the application object through its event queue; on that
// thread itself, and before an application object exists, it runs the work inline.
class QtUiDispatcher final : public UiDispatcher {
public:
    // A blocking queued call.
    void RunSync(const std::function<void()>& work) override;
    // A queued call that the caller waits for on the gate, not on the application: closing
    // the gate releases the caller even when the user-interface thread never returns to its
    // event loop (it is joining the caller), and the queued call then does nothing.
    bool RunSyncUnlessClosed(const std::function<void()>& work, const HandOverGate& gate) override;
    void PostUnlessClosed(std::function<void()> work, const HandOverGate& gate) override;
};

}  // namespace lumivane

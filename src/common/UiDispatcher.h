#pragma once

#include <functional>

namespace lumivane {

// Runs a piece of work synchronously on the user-interface thread: the caller waits until
// it has run. Workers (transitions, feeds, updates) hand their results over through it.
// Production installs a Qt blocking queued call; without one, work runs inline on the
// calling thread, which is what tests and command-line tools want.
class UiDispatcher {
public:
    virtual ~UiDispatcher() = default;
    virtual void RunSync(const std::function<void()>& work) = 0;
};

UiDispatcher& CurrentUiDispatcher();
void InstallUiDispatcher(UiDispatcher* dispatcher);  // nullptr restores the inline one

}  // namespace lumivane

#pragma once

#include "common/UiDispatcher.h"

namespace lumivane {

// Runs work on the thread of the application object with a blocking queued call; on that
// thread itself it runs the work inline.
class QtUiDispatcher final : public UiDispatcher {
public:
    void RunSync(const std::function<void()>& work) override;
};

}  // namespace lumivane

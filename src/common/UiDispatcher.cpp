#include "common/UiDispatcher.h"

#include <atomic>

namespace lumivane {

namespace {
class InlineDispatcher final : public UiDispatcher {
public:
    void RunSync(const std::function<void()>& work) override { work(); }
};
InlineDispatcher g_inline;
std::atomic<UiDispatcher*> g_dispatcher{&g_inline};
}  // namespace

UiDispatcher& CurrentUiDispatcher() { return *g_dispatcher.load(std::memory_order_acquire); }

void InstallUiDispatcher(UiDispatcher* dispatcher)
{
    g_dispatcher.store(dispatcher ? dispatcher : &g_inline, std::memory_order_release);
}

}  // namespace lumivane

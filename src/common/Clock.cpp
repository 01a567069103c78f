#include "common/Clock.h"

#include <chrono>
#include <thread>

namespace lumivane {

std::uint32_t SteadyClock::NowMs()
{
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return static_cast<std::uint32_t>(ms);
}

void SteadyClock::SleepMs(std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

namespace {
SteadyClock g_steadyClock;
// Written by tests and tools before any worker starts; read by every thread.
std::atomic<Clock*> g_clock{&g_steadyClock};
}  // namespace

Clock& CurrentClock() { return *g_clock.load(std::memory_order_acquire); }

void InstallClock(Clock* clock) { g_clock.store(clock ? clock : &g_steadyClock, std::memory_order_release); }

}  // namespace lumivane

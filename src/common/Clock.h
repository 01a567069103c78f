#pragma once

#include <atomic>
#include <cstdint>

namespace lumivane {

// The one source of time for motion and pacing. Production runs on a steady clock; tests
// and the effect renderer install a virtual clock whose sleeps advance it, so an effect can
// be stepped frame by frame at exact times without waiting.
class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start; wraps like a 32-bit tick count.
    virtual std::uint32_t NowMs() = 0;
    virtual void SleepMs(std::uint32_t ms) = 0;
};

class SteadyClock final : public Clock {
public:
    std::uint32_t NowMs() override;
    void SleepMs(std::uint32_t ms) override;
};

// Time moves only when a sleep or the owner advances it.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(std::uint32_t start = 0) : m_now(start) {}
    std::uint32_t NowMs() override { return m_now.load(); }
    void SleepMs(std::uint32_t ms) override { m_now.fetch_add(ms); }
    void Advance(std::uint32_t ms) { m_now.fetch_add(ms); }
    void Set(std::uint32_t ms) { m_now.store(ms); }

private:
    std::atomic<std::uint32_t> m_now;
};

// The process-wide clock: the steady clock unless a test or tool installed another.
// The installer keeps ownership and must reinstall nullptr (the steady clock) before
// destroying its clock.
Clock& CurrentClock();
void InstallClock(Clock* clock);

inline std::uint32_t MsClock() { return CurrentClock().NowMs(); }
inline void SleepMs(std::uint32_t ms) { CurrentClock().SleepMs(ms); }

}  // namespace lumivane

/*
 * Holds back the last presented frame until a later frame or the end settles which sample times it
 * covers, then hands it to the callback.
 */
#include "effect/FrameSampler.h"

#include <utility>

namespace lumivane::effect {

// A period of 0 becomes 1, since sample times that never advance would keep the loops below
// running forever.
FrameSampler::FrameSampler(std::uint32_t periodUs, std::uint32_t startMs, const Bitmap32& before, Emit emit)
    : m_periodUs(periodUs == 0 ? 1 : periodUs), m_startMs(startMs), m_last(before), m_emit(std::move(emit))
{
}

std::uint32_t FrameSampler::SampleTimeMs(int index) const
{
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(index) * m_periodUs / 1000);
}

void FrameSampler::Present(const Bitmap32& frame, std::uint32_t nowMs)
{
    // Every sample before this frame's time is decided: it is the previous frame.
    const std::uint32_t elapsed = nowMs - m_startMs;
    // Strictly less: a sample due at this very millisecond stays open for the new frame.
    while (SampleTimeMs(m_next) < elapsed) {
        m_emit(m_last, m_next, SampleTimeMs(m_next));
        ++m_next;
    }
    m_last = frame;
}

void FrameSampler::Finish(std::uint32_t endMs)
{
    const std::uint32_t elapsed = endMs - m_startMs;
    while (SampleTimeMs(m_next) < elapsed) {
        m_emit(m_last, m_next, SampleTimeMs(m_next));
        ++m_next;
    }
    m_emit(m_last, m_next, SampleTimeMs(m_next));
    ++m_next;
}

}  // namespace lumivane::effect

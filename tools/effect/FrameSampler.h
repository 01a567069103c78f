#pragma once

#include <cstdint>
#include <functional>

#include "common/Bitmap32.h"

namespace lumivane::effect {

// Turns the frames a transition presents, each at the clock time it is presented, into
// frames at a fixed rate: sample k is taken at start + floor(k x period / 1000) ms (the
// times the engine's own frame pacing aims at) and is the last frame presented at or before
// that time, or the picture before the transition when none was yet. Samples go out in
// order, each as soon as it is decided, so a long transition is never held in memory.
class FrameSampler {
public:
    // index counts from 0; timeMs is the sample's time after the start.
    using Emit = std::function<void(const Bitmap32& frame, int index, std::uint32_t timeMs)>;

    FrameSampler(std::uint32_t periodUs, std::uint32_t startMs, const Bitmap32& before, Emit emit);

    // A frame presented at nowMs (never earlier than the previous one).
    void Present(const Bitmap32& frame, std::uint32_t nowMs);
    // The transition ended at endMs with the last presented frame: the samples up to and
    // including the first one at or after the end go out (at least sample 0).
    void Finish(std::uint32_t endMs);

    int Count() const { return m_next; }
    // The time of sample `index` after the start.
    std::uint32_t SampleTimeMs(int index) const;

private:
    std::uint32_t m_periodUs;
    std::uint32_t m_startMs;
    Bitmap32 m_last;
    Emit m_emit;
    int m_next = 0;
};

}  // namespace lumivane::effect

/*
 * Gives the shared transition flags their storage, constant-initialized and so valid before any
 * dynamic initializer runs.
 */
#include "trans/TransitionFlags.h"

namespace lumivane {

std::atomic<bool> TransitionRunning{false};
std::atomic<bool> TransitionAbort{false};
std::atomic<bool> TransitionSkip{false};
std::atomic<bool> TransitionNoFinalFrame{false};
std::atomic<std::int32_t> TransitionDuration{4000};

}  // namespace lumivane

#pragma once

#include <atomic>
#include <cstdint>

namespace lumivane {

// Flags shared by the user-interface thread and the transition worker. One side writes,
// the other polls once per frame; no lock is taken.
//   TransitionRunning      set by StartTransition, cleared by the worker when it ends
//   TransitionAbort        stop at the next frame (the saver finishes, the preview restarts)
//   TransitionSkip         stop at the next frame (Next, Back or Pause of the toolbar)
//   TransitionNoFinalFrame the saver finished during a transition: omit the final frame;
//                          never cleared
//   TransitionDuration     the running transition's duration in ms
extern std::atomic<bool> TransitionRunning;
extern std::atomic<bool> TransitionAbort;
extern std::atomic<bool> TransitionSkip;
extern std::atomic<bool> TransitionNoFinalFrame;
extern std::atomic<std::int32_t> TransitionDuration;

}  // namespace lumivane

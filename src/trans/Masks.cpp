#include "trans/Effects.h"

#include "trans/TransitionContext.h"

namespace lumivane {

// FIXME: not written yet; the engine's final frame shows the new image at once.
void DoBoxOut(TransitionContext&, int) {}
void DoBoxIn(TransitionContext&, int) {}
void DoEllipse(TransitionContext&, int) {}
void DoShapes(TransitionContext&, int) {}

}  // namespace lumivane

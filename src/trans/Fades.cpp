#include "trans/Effects.h"

#include "trans/TransitionContext.h"

namespace lumivane {

// FIXME: not written yet; the engine's final frame shows the new image at once.
void DoFade(TransitionContext&, int) {}
void DoFadeUnfold(TransitionContext&, int) {}

}  // namespace lumivane

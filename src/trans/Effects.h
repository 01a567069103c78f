#pragma once

namespace lumivane {

class TransitionContext;

// The effect family handlers. Each runs its effect to the end (or until StopRequested)
// on the worker thread; `n` is the sub-number of the catalogue row. The engine draws
// the final full frame afterwards.
void DoSlides(TransitionContext& t, int n);       // 1..22
void DoUnfolds(TransitionContext& t, int n);      // 1..42  (effects 23..64)
void DoLineDrop(TransitionContext& t, int n);     // 1..4   (65..68)
void DoBoxOut(TransitionContext& t, int n);       // 69
void DoBoxIn(TransitionContext& t, int n);        // 70
void DoEllipse(TransitionContext& t, int n);      // 1..6   (71..76)
void DoShapes(TransitionContext& t, int n);       // 1..19  (77..95)
void DoRandomCells(TransitionContext& t, int n);  // 1..5   (96..100)
void DoSpiralSweep(TransitionContext& t, int n);  // 1..2   (101..102)
void DoZoom(TransitionContext& t, int n);         // 1..12  (103..114)
void DoFade(TransitionContext& t, int n);         // 1..2   (115..116)
void DoFadeUnfold(TransitionContext& t, int n);   // 1..4   (117..120)

}  // namespace lumivane

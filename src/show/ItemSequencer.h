#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace lumivane {

// The setting "DisplayOrder".
enum class DisplayOrder : std::int32_t {
    Sequential = 0,
    Random = 1,   // each item once per cycle, a new shuffle for every cycle
    Shuffle = 2,  // one shuffled order, repeated for the whole run
};

// What the sequencer remembers between two choices. Lives for the run.
struct SequencerState {
    // The item the next slide-timer tick shows; -1 before the first choice.
    std::int32_t NextItemIndex = -1;
    // The value NextItemIndex had when the sequencer last ran, i.e. the item on screen;
    // the toolbar's Back returns to it.
    std::int32_t PreviousItemIndex = -1;
    // The pending order of the random and shuffle modes; empty at start.
    std::vector<std::int32_t> OrderList;
    // One-shot: the next sequential step goes backwards. Every sequencer run clears it.
    bool StepBack = false;
};

// The facts the choice depends on, read afresh for every choice: the item count grows
// when the content update service adds an item.
struct SequencerRules {
    std::int32_t ItemCount = 0;
    std::int32_t DisplayOrder = 0;  // the raw setting; see ChooseNextCounter for odd values
    bool IntroItem = false;         // item 0 is shown first and never chosen again
};

enum class EffectListVerdict {
    Keep,
    // At most one item is left to choose from, so every later change shows the same
    // picture again: the caller empties the in-memory effect list, making each change a
    // plain cut. The list stays empty for the rest of the run.
    Empty,
};

// Advances state.NextItemIndex to the item after the current one in the chosen order.
// Randomness comes from lumivane::Random, so a test reseeds with RandomSeed.
//
// A DisplayOrder outside 0..2 (only a hand-edited settings value can hold one) is played
// as sequential: leaving the index where it is would show nothing at all, and with an
// intro item the choice would never end.
EffectListVerdict ChooseNextCounter(SequencerState& state, const SequencerRules& rules);

// The item a show starts with when no chance decides it (an intro item, or sequential
// order), so that it can be read before the show starts; nothing when chance decides or
// there are no items. It is always the item the start then chooses.
std::optional<std::int32_t> FirstItemWithoutChance(const SequencerRules& rules);

// The toolbar's Back: the next choice starts again from the item on screen and, in
// sequential order, steps backwards, so the item before it comes next. Random and shuffle
// orders ignore the step back and go on as usual.
EffectListVerdict StepBackAndChoose(SequencerState& state, const SequencerRules& rules);

}  // namespace lumivane

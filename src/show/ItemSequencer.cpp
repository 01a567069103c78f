#include "show/ItemSequencer.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <utility>

#include "common/Random.h"

namespace lumivane {

namespace {

// A fresh cycle: 0 .. n-1 shuffled by random swaps. After 3n swaps it goes on swapping
// until the last entry, the first one dealt, differs from the item on screen, so a new
// cycle never starts with the item just shown.
void ShuffleNewCycle(std::vector<std::int32_t>& list, std::int32_t n, std::int32_t previous)
{
    list.resize(static_cast<std::size_t>(n));
    std::iota(list.begin(), list.end(), 0);
    for (std::int64_t count = 1;; ++count) {
        const int a = Random(n);
        const int b = Random(n);
        std::swap(list[static_cast<std::size_t>(a)], list[static_cast<std::size_t>(b)]);
        if (n == 1)
            break;
        if (count > 3 * static_cast<std::int64_t>(n) && list.back() != previous)
            break;
    }
}

std::int32_t SequentialStep(std::int32_t index, std::int32_t n, bool backwards)
{
    // C++'s % keeps the sign of the dividend, which is the remainder wanted here.
    if (!backwards)
        return (index + 1) % n;
    const std::int32_t back = (index - 1) % n;
    return back < 0 ? n - 1 : back;
}

std::int32_t DealFromOrder(SequencerState& state, std::int32_t n, std::int32_t previous, bool shuffle)
{
    std::vector<std::int32_t>& list = state.OrderList;
    // The shuffle deck is dealt for the whole run, but an item added by a content update
    // must be able to come up too, so a deck of the wrong size is dealt again.
    if (list.empty() || (shuffle && list.size() != static_cast<std::size_t>(n)))
        ShuffleNewCycle(list, n, previous);
    const std::int32_t chosen = list.back();
    if (shuffle) {
        // Rotate left by one: the order repeats as last entry first, then from the front.
        std::rotate(list.begin(), list.begin() + 1, list.end());
    } else {
        list.pop_back();
    }
    return chosen;
}

}  // namespace

EffectListVerdict ChooseNextCounter(SequencerState& state, const SequencerRules& rules)
{
    const std::int32_t n = rules.ItemCount;
    const std::int32_t previous = state.NextItemIndex;
    state.PreviousItemIndex = state.NextItemIndex;

    if (n > 0) {
        // With an intro item, item 0 is shown by the show start only: choose again until
        // another item comes up (there is one whenever n > 1).
        do {
            switch (static_cast<DisplayOrder>(rules.DisplayOrder)) {
            case DisplayOrder::Random:
                state.NextItemIndex = DealFromOrder(state, n, previous, false);
                break;
            case DisplayOrder::Shuffle:
                state.NextItemIndex = DealFromOrder(state, n, previous, true);
                break;
            case DisplayOrder::Sequential:
            default:
                state.NextItemIndex = SequentialStep(state.NextItemIndex, n, state.StepBack);
                break;
            }
        } while (n > 1 && rules.IntroItem && state.NextItemIndex <= 0);
    }

    const bool singleChoice = n <= 1 || (rules.IntroItem && n <= 2 && previous != 0);
    state.StepBack = false;
    return singleChoice ? EffectListVerdict::Empty : EffectListVerdict::Keep;
}

std::optional<std::int32_t> FirstItemWithoutChance(const SequencerRules& rules)
{
    if (rules.ItemCount <= 0)
        return std::nullopt;
    if (rules.IntroItem)
        return 0;
    const auto order = static_cast<DisplayOrder>(rules.DisplayOrder);
    if (order == DisplayOrder::Random || order == DisplayOrder::Shuffle)
        return std::nullopt;
    return SequentialStep(-1, rules.ItemCount, false);
}

EffectListVerdict StepBackAndChoose(SequencerState& state, const SequencerRules& rules)
{
    state.NextItemIndex = state.PreviousItemIndex;
    state.StepBack = true;
    return ChooseNextCounter(state, rules);
}

}  // namespace lumivane

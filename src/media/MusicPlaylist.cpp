/*
 * Steps through playlist indices by counting up or by emptying a shuffled list from its back,
 * keeping the position in CurrentMelody and MelodyOrder between calls.
 */
#include "media/MusicPlaylist.h"

#include <numeric>
#include <utility>

#include "common/Random.h"

namespace lumivane {

std::int32_t MusicPlaylist::Advance(const Order& order)
{
    if (order.ShuffleMelody) {
        if (MelodyOrder.empty() && !MelodyListExhausted) {
            MelodyOrder.resize(static_cast<std::size_t>(std::max<std::int32_t>(Count, 0)));
            std::iota(MelodyOrder.begin(), MelodyOrder.end(), 0);
            // Each entry swaps with any entry, the first one included.
            for (std::size_t j = 0; j < MelodyOrder.size(); ++j)
                std::swap(MelodyOrder[j], MelodyOrder[static_cast<std::size_t>(Random(Count))]);
        }
        if (MelodyOrder.empty()) {
            CurrentMelody = -1;
        } else {
            CurrentMelody = MelodyOrder.back();
            MelodyOrder.pop_back();
            // Set as the last entry is handed out, so that melody is still returned and the
            // following call gives -1.
            if (MelodyOrder.empty() && !order.Loop)
                MelodyListExhausted = true;
        }
    } else {
        ++CurrentMelody;
        // Without Loop the index runs past the end: with Count 3, 2 becomes 3 and the result is
        // -1.
        if (CurrentMelody >= Count && order.Loop)
            CurrentMelody = 0;
    }
    return CurrentMelody >= 0 && CurrentMelody < Count ? CurrentMelody : -1;
}

std::int32_t ChooseOneRandomMelody(std::int32_t count)
{
    return count > 1 ? Random(count) : -1;
}

}  // namespace lumivane
